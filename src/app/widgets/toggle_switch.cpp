/*
 * Draws a checkable button as a rounded track with a circular thumb on the left or right. The
 * constructor makes it checkable, focusable by tab and click, and pins its size to sizeHint. Key
 * presses go first to clickOnEnter, and only keys it does not take reach the stock button
 * handling. paintEvent reads the checked, enabled and focus state on each repaint, so the widget
 * stores no state of its own beyond the button's.
 */
#include "app/widgets/toggle_switch.h"

#include "app/widgets/button_keys.h"

#include <QPainter>

namespace sorvane::app {

ToggleSwitch::ToggleSwitch(const QString& name, QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Because the size is fixed to sizeHint, changing the hint is the only way to resize the
    // widget.
    setFixedSize(sizeHint());
}

QSize ToggleSwitch::sizeHint() const
{
    return {40, 24};
}

void ToggleSwitch::keyPressEvent(QKeyEvent* event)
{
    if (!clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    const bool on = isChecked();
    // The track is inset 1 px at the sides and 2 px at top and bottom, so 40×24 gives a 38×20
    // track with radius 10. This leaves room for the focus ring, which is drawn on the outer rect.
    QRectF track = QRectF(rect()).adjusted(1, 2, -1, -2);
    const double radius = track.height() / 2;
    QColor trackFill =
        on ? p.color(QPalette::Active, QPalette::Highlight) : p.color(QPalette::Active, QPalette::Button);
    QColor edge = on ? trackFill : p.color(QPalette::Active, QPalette::Mid);
    // When disabled, the track and its edge drop to 38% opacity, but the thumb keeps its full
    // colour.
    if (!isEnabled()) {
        trackFill.setAlphaF(0.38f);
        edge.setAlphaF(0.38f);
    }
    painter.setPen(QPen(edge, 1.2));
    painter.setBrush(trackFill);
    painter.drawRoundedRect(track, radius, radius);

    // The thumb is larger when on: with a 20 px track it is 14 px across when on and 11 px when
    // off. Either way it is centred one radius in from the track's end.
    const double thumb = on ? track.height() - 6 : track.height() - 9;
    QPointF centre(on ? track.right() - radius : track.left() + radius, track.center().y());
    QColor thumbFill =
        on ? p.color(QPalette::Active, QPalette::HighlightedText) : p.color(QPalette::Active, QPalette::Mid);
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumbFill);
    painter.drawEllipse(centre, thumb / 2, thumb / 2);
    if (hasFocus()) {
        painter.setPen(QPen(p.color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // The ring is inset half a pixel so the 2 px pen stays inside the widget. Its corner
        // radius is 2 larger than the track's.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 2, radius + 2);
    }
}

} // namespace sorvane::app
