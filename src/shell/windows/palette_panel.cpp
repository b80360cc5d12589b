/*
 * Implements the floating palette window: the constructor prepares a 160 ms opacity fade from 0 to
 * 1 and forwards screen changes, and the event overrides turn Escape, deactivation and resizes
 * into the owner's callbacks. Each paint clears the whole surface and fills the outline and colour
 * last given to setBackdrop.
 */
#include "shell/windows/palette_panel.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QWindow>

namespace sorvane {

namespace {

constexpr int fadeMs = 160;

} // namespace

PalettePanel::PalettePanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      fade_(new QPropertyAnimation(this, "windowOpacity", this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("sorvane"));
    resize(360, 270);
    fade_->setDuration(fadeMs);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    // A move to a screen of another scale changes the shapes in device pixels.
    winId();
    // windowHandle() is null until a native window exists, which the winId() call just above
    // forces.
    connect(windowHandle(), &QWindow::screenChanged, this, [this] {
        if (onGeometryChanged)
            onGeometryChanged();
    });
}

void PalettePanel::setBackdrop(QPainterPath outline, QColor fill)
{
    outline_ = std::move(outline);
    fill_ = fill;
    update();
}

void PalettePanel::fadeIn()
{
    fade_->stop();
    // Stopping first and setting 0 at once keeps the window from showing opaque, or mid-fade,
    // before the restarted animation's first step.
    setWindowOpacity(0.0);
    fade_->start();
}

void PalettePanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && onDismiss) {
        onDismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PalettePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode replaces old pixels with transparent ones, so a shrunk outline leaves no
    // remnants behind; SourceOver returns before the outline is filled.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline_, fill_);
}

void PalettePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (onGeometryChanged)
        onGeometryChanged();
}

bool PalettePanel::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        if (onDeactivated)
            onDeactivated();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

} // namespace sorvane
