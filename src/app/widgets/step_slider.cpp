/*
 * Implements a horizontal QSlider that maps between values and x positions itself and paints its
 * own track, step marks and thumb. positionOf and valueAt are inverse mappings over the width less
 * an inset at each end. The mouse handlers use valueAt to move the slider position during a drag.
 * Wheel turns and vertical keys are ignored, so they reach the widgets around the slider.
 */
#include "app/widgets/step_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace sorvane::app {

namespace {

constexpr double thumbRadius = 9;
constexpr double inset = thumbRadius + 3; // room for the focus ring around the thumb

} // namespace

StepSlider::StepSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize StepSlider::sizeHint() const
{
    return {200, 30};
}

QSize StepSlider::minimumSizeHint() const
{
    return {80, 30};
}

double StepSlider::positionOf(int value) const
{
    const int span = std::max(1, maximum() - minimum());
    // With a width of 200 the usable length is 200 − 24 = 176, so for a range of 0 to 4, value 2
    // sits at 12 + 176 × 2 / 4 = 100. A range holding one value uses a span of 1, so nothing
    // divides by zero.
    return inset + (width() - 2 * inset) * (value - minimum()) / span;
}

int StepSlider::valueAt(double x) const
{
    const double length = std::max(1.0, width() - 2 * inset);
    // x is clamped to the track and then rounded to the nearest step. At width 200 with a range of
    // 0 to 4, x = 60 gives (60 − 12) / 176 ≈ 0.27, times 4 ≈ 1.09, which is value 1.
    const double t = std::clamp((x - inset) / length, 0.0, 1.0);
    return minimum() + static_cast<int>(std::lround(t * (maximum() - minimum())));
}

void StepSlider::wheelEvent(QWheelEvent* event)
{
    // The page around it scrolls; a turn of the wheel is not a choice.
    event->ignore();
}

void StepSlider::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        event->ignore(); // the panel moves the focus
        return;
    default:
        QSlider::keyPressEvent(event);
    }
}

void StepSlider::mousePressEvent(QMouseEvent* event)
{
    // Only the left button starts a drag; other buttons pass on.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragging_ = true;
    setSliderDown(true);
    // The thumb jumps straight to the step under the press, not by page steps.
    setSliderPosition(valueAt(event->position().x()));
    event->accept();
}

void StepSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) {
        event->ignore();
        return;
    }
    setSliderPosition(valueAt(event->position().x()));
}

void StepSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_) {
        event->ignore();
        return;
    }
    dragging_ = false;
    // The position is set from the release point before the slider is let go.
    setSliderPosition(valueAt(event->position().x()));
    setSliderDown(false);
}

void StepSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    QColor primary = p.color(QPalette::Active, QPalette::Highlight);
    QColor track = p.color(QPalette::Active, QPalette::WindowText);
    track.setAlphaF(0.14f);
    // When disabled, the filled part and the thumb take the track colour.
    if (!isEnabled())
        primary = track;
    const double midY = height() / 2.0;
    const double left = inset;
    const double right = width() - inset;
    const double thumbX = positionOf(sliderPosition());

    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    // The track reaches 2 pixels past the first and last steps, so its rounded ends lie beyond the
    // end marks.
    painter.drawRoundedRect(QRectF(left - 2, midY - 2, right - left + 4, 4), 2, 2);
    painter.setBrush(primary);
    painter.drawRoundedRect(QRectF(left - 2, midY - 2, thumbX - left + 2, 4), 2, 2);

    // A mark at every step: on the filled part in the colour that reads on primary.
    for (int value = minimum(); value <= maximum(); ++value) {
        const double x = positionOf(value);
        QColor mark = x <= thumbX ? p.color(QPalette::Active, QPalette::HighlightedText)
                                  : p.color(QPalette::Active, QPalette::PlaceholderText);
        mark.setAlphaF(x <= thumbX ? 0.85f : 0.55f);
        painter.setBrush(mark);
        painter.drawEllipse(QPointF(x, midY), 1.3, 1.3);
    }

    if (hasFocus()) {
        QColor halo = primary;
        halo.setAlphaF(0.22f);
        painter.setBrush(halo);
        painter.drawEllipse(QPointF(thumbX, midY), thumbRadius + 3.5, thumbRadius + 3.5);
    }
    painter.setBrush(primary);
    painter.drawEllipse(QPointF(thumbX, midY), thumbRadius, thumbRadius);
    painter.setBrush(p.color(QPalette::Active, QPalette::HighlightedText));
    // A dot with a radius of 3.5, in the colour that reads on primary, sits at the thumb's centre.
    painter.drawEllipse(QPointF(thumbX, midY), thumbRadius - 5.5, thumbRadius - 5.5);
}

} // namespace sorvane::app
