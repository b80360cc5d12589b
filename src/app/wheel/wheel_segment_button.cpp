/*
 * An invisible button laid over one wheel segment. setShape sizes it to the path's bounds and
 * masks it to the path, and hitButton tests the same path, so clicks in the gaps and rounded
 * corners miss it. Pointer enter and leave, focus by Tab or Backtab, and press and release are
 * each forwarded to an optional hook, with the segment index as the only argument.
 */
#include "app/wheel/wheel_segment_button.h"

#include <QFocusEvent>
#include <QRegion>

namespace sorvane::app {

WheelSegmentButton::WheelSegmentButton(int index, const QString& id, const QString& title, const QString& subtitle,
                                       Hooks hooks, QWidget* parent)
    : QAbstractButton(parent), index_(index), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("radial-") + id);
    setText(title);
    setToolTip(title);
    setAccessibleName(title + QStringLiteral(". ") + subtitle);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // Press and release both call the same hook with just the index.
    connect(this, &QAbstractButton::pressed, this, [this] {
        if (hooks_.pressedChanged)
            hooks_.pressedChanged(index_);
    });
    connect(this, &QAbstractButton::released, this, [this] {
        if (hooks_.pressedChanged)
            hooks_.pressedChanged(index_);
    });
}

void WheelSegmentButton::setShape(const QPainterPath& path)
{
    // toAlignedRect rounds outward to whole pixels, so the bounds enclose the whole path. The path
    // is then shifted into the button's own coordinates.
    QRect bounds = path.boundingRect().toAlignedRect();
    setGeometry(bounds);
    shape_ = path.translated(-bounds.topLeft());
    // The mask is a polygon approximation of the path's curves.
    setMask(QRegion(shape_.toFillPolygon().toPolygon()));
}

void WheelSegmentButton::setMatching(bool matching)
{
    // A disabled button takes no clicks.
    setEnabled(matching);
    setCursor(matching ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool WheelSegmentButton::hitButton(const QPoint& pos) const
{
    return shape_.contains(QPointF(pos));
}

// Paints nothing; the wheel draws the segment.
void WheelSegmentButton::paintEvent(QPaintEvent*) {}

void WheelSegmentButton::enterEvent(QEnterEvent* event)
{
    if (hooks_.entered)
        hooks_.entered(index_);
    QAbstractButton::enterEvent(event);
}

void WheelSegmentButton::leaveEvent(QEvent* event)
{
    if (hooks_.left)
        hooks_.left(index_);
    QAbstractButton::leaveEvent(event);
}

void WheelSegmentButton::focusInEvent(QFocusEvent* event)
{
    // Focus by mouse or by code does not reach the focused hook.
    if ((event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) && hooks_.focused)
        hooks_.focused(index_);
    QAbstractButton::focusInEvent(event);
}

} // namespace sorvane::app
