/*
 * Draws a thin rounded progress bar. setProgress stores completed and total, and from them chooses
 * between a filled share of the track and an indeterminate bar. While the total is below 1 and
 * motion is not reduced, a looping QVariantAnimation moves phase_ from 0 to 1 and repaints, and
 * paintEvent turns phase_ into the sweeping bar's position. With reduced motion no animation is
 * made and the bar stays still in the centre.
 */
#include "app/widgets/progress_line.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace sorvane::app {

ProgressLine::ProgressLine(QWidget* parent, bool reduceMotion) : QWidget(parent), reduceMotion_(reduceMotion)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is fixed at the hint's 6 pixels, while the width stretches with the layout.
    setFixedHeight(sizeHint().height());
    setAccessibleName(QStringLiteral("Progress"));
}

QSize ProgressLine::sizeHint() const
{
    return {120, 6};
}

double ProgressLine::fraction() const
{
    if (total_ < 1)
        return 0.0;
    // For example, 3 of 4 gives 0.75, and 5 of 4 is clamped to 1.
    return std::clamp(static_cast<double>(completed_) / static_cast<double>(total_), 0.0, 1.0);
}

void ProgressLine::setProgress(std::int64_t completed, std::int64_t total)
{
    completed_ = completed;
    total_ = total;
    // The animation is made only once, on the first indeterminate call, and is removed again as
    // soon as a total of 1 or more arrives.
    if (indeterminate() && !reduceMotion_ && !sweep_) {
        sweep_ = new QVariantAnimation(this);
        sweep_->setStartValue(0.0);
        sweep_->setEndValue(1.0);
        sweep_->setDuration(1400);
        sweep_->setLoopCount(-1);
        connect(sweep_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            phase_ = value.toDouble();
            update();
        });
        sweep_->start();
    } else if (!indeterminate() && sweep_) {
        // The animation is stopped before it is released, so no further phase updates reach this
        // widget.
        sweep_->stop();
        sweep_->deleteLater();
        sweep_ = nullptr;
    }
    update();
}

void ProgressLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    QRectF track = QRectF(rect());
    const double radius = track.height() / 2;
    QColor trackColor = p.color(QPalette::Highlight);
    trackColor.setAlphaF(0.16f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, radius, radius);

    QRectF bar = track;
    if (indeterminate()) {
        // A third of the track sweeping across; still and centred when motion is reduced.
        const double length = track.width() / 3;
        // Phase 0 puts the bar just left of the track and phase 1 just right of it. With a width
        // of 120 the bar is 40 long, and phase 0.5 starts it at -40 + 0.5 × 160 = 40.
        const double start = reduceMotion_ ? (track.width() - length) / 2 : -length + phase_ * (track.width() + length);
        // Intersecting with the track clips the bar as it enters and leaves, so it seems to grow
        // at the left end and shrink at the right.
        bar = QRectF(start, 0, length, track.height()).intersected(track);
    } else {
        bar.setWidth(track.width() * fraction());
    }
    // Nothing is drawn over the track when the share is 0 or the sweep lies wholly outside it.
    if (bar.width() <= 0)
        return;
    painter.setBrush(p.color(QPalette::Highlight));
    painter.drawRoundedRect(bar, radius, radius);
}

} // namespace sorvane::app
