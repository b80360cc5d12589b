/*
 * Paints a cross-fade between two snapshot pixmaps over its parent, driven by a QVariantAnimation
 * running from 0 to 1. Each animated value is stored in t_ and triggers a repaint, and the widget
 * deletes itself when the animation finishes. Mouse events pass through it to the live body
 * underneath.
 */
#include "app/panel/stage_fade.h"

#include <QPainter>
#include <QVariantAnimation>

namespace sorvane::app {

StageFade::StageFade(const QPixmap& from, const QPixmap& to, const QColor& surface, QWidget* parent)
    : QWidget(parent), from_(from), to_(to), surface_(surface), animation_(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(parent->rect());
    animation_->setDuration(durationMs);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        t_ = v.toDouble();
        update();
    });
    // Self-deletion on finish means the creator must not keep or delete the pointer after the fade
    // ends.
    connect(animation_, &QVariantAnimation::finished, this, &QObject::deleteLater);
    raise();
    show();
    animation_->start();
}

void StageFade::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Hide the live body until the fade has brought it in.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), surface_);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0 - t_);
    painter.drawPixmap(rect(), from_);
    painter.setOpacity(t_);
    // The new pixmap scales from 97% to 100% around the centre. At t_ = 0.5 it is drawn at 98.5%
    // of the widget's size.
    const double grow = 0.97 + 0.03 * t_;
    QRectF target(0, 0, width() * grow, height() * grow);
    target.moveCenter(QRectF(rect()).center());
    painter.drawPixmap(target, to_, QRectF(to_.rect()));
}

} // namespace sorvane::app
