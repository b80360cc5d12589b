/*
 * Derives every measure of the wheel from the view size and the entry count. The constructor fixes
 * the centre and the ring radii once, and each method then computes an angle, path or rectangle
 * from those values. Angles run clockwise with y down, and entry 0 points straight up. segmentAt
 * picks a candidate from the angle and then tests it against segmentPath, so hit testing matches
 * the drawn shape exactly. materialPath joins the segments, the name box, the utility buttons and,
 * when asked, the message box into one pointer area.
 */
#include "app/wheel/wheel_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvane::app {

namespace {

constexpr double pi = std::numbers::pi;

double degrees(double radians)
{
    // Converts radians to degrees, the unit QPainterPath::arcTo expects.
    return radians * 180.0 / pi;
}

} // namespace

// A negative count is clamped to 0 and acts as an empty wheel. The side is the shorter edge, so
// the ring fits the view. The outer radius leaves 14 px inside that square, the inner radius is
// 0.218 of the side, and labels sit 1 px outside the ring's middle. For example, a 400×300 view
// gives side 300, centre (200,150), outer 136, inner 65.4 and label radius 101.7.
WheelGeometry::WheelGeometry(const QSizeF& size, int count)
    : size_(size), count_(std::max(count, 0)), side_(std::min(size.width(), size.height())),
      centre_(size.width() / 2, size.height() / 2), outer_(side_ / 2 - 14), inner_(0.218 * side_),
      label_((inner_ + outer_) / 2 + 1)
{
}

double WheelGeometry::sweep() const
{
    // With no entries the sweep is a full turn, which avoids a division by zero. Six entries give
    // π/3.
    return count_ > 0 ? 2 * pi / count_ : 2 * pi;
}

double WheelGeometry::centreAngle(int index) const
{
    // Because y grows downward, subtracting π/2 puts index 0 straight up.
    return index * sweep() - pi / 2;
}

QPointF WheelGeometry::point(double angle, double radius) const
{
    // With y pointing down, a growing angle moves clockwise on screen.
    return centre_ + radius * QPointF(std::cos(angle), std::sin(angle));
}

QPainterPath WheelGeometry::segmentPath(int index) const
{
    QPainterPath path;
    // With no entries the path is empty, so nothing draws and nothing is hit.
    if (count_ < 1)
        return path;
    const double R = outer_;
    const double r = inner_;
    // The start edge is the centre angle minus half a sweep, moved in by half the gap; the end
    // edge loses the whole gap, so each side gives up gap/2. For example, 4 entries at index 0
    // give a = −3π/4 + 0.0175.
    const double a = -pi / 2 - sweep() / 2 + index * sweep() + gap / 2;
    const double b = a + sweep() - gap;
    const QRectF outerBox(centre_.x() - R, centre_.y() - R, 2 * R, 2 * R);
    const QRectF innerBox(centre_.x() - r, centre_.y() - r, 2 * r, 2 * r);
    // Qt measures arcs counter-clockwise on screen; our angles run clockwise, hence the signs.
    path.moveTo(point(a + corner / R, R));
    // Dividing corner by the radius turns the 10 px corner length into an angle at that radius.
    // Each arc therefore stops 10 px short of both edges, and each quadTo rounds one corner, using
    // the sharp corner point as its control point.
    path.arcTo(outerBox, -degrees(a + corner / R), -degrees(b - a - 2 * corner / R));
    path.quadTo(point(b, R), point(b, R - corner));
    path.lineTo(point(b, r + corner));
    path.quadTo(point(b, r), point(b - corner / r, r));
    // The inner arc runs back from b to a, so its sweep has the opposite sign to the outer one.
    path.arcTo(innerBox, -degrees(b - corner / r), degrees(b - a - 2 * corner / r));
    path.quadTo(point(a, r), point(a, r + corner));
    path.lineTo(point(a, R - corner));
    path.quadTo(point(a, R), point(a + corner / R, R));
    path.closeSubpath();
    return path;
}

std::optional<int> WheelGeometry::segmentAt(const QPointF& p) const
{
    const QPointF d = p - centre_;
    const double distance = std::hypot(d.x(), d.y());
    // Points in the hole or outside the ring are rejected before any angle work.
    if (count_ < 1 || distance < inner_ || distance > outer_)
        return std::nullopt;
    // The nearest centre line names the only candidate; its path settles gaps and corners.
    double angle = std::atan2(d.y(), d.x()) + pi / 2 + sweep() / 2;
    // Adding π/2 plus half a sweep makes entry i cover the angles [i·sweep, (i+1)·sweep). The
    // double fmod folds negative atan2 results into [0, 2π). For example, with 4 entries a point
    // straight right gives 3π/4, which is index 1.
    angle = std::fmod(std::fmod(angle, 2 * pi) + 2 * pi, 2 * pi);
    // The clamp keeps rounding at the very top of the range from yielding index count.
    int index = std::min(static_cast<int>(angle / sweep()), count_ - 1);
    // The candidate's own path rejects points that fall in the gaps or the cut corners.
    if (segmentPath(index).contains(p))
        return index;
    return std::nullopt;
}

QRectF WheelGeometry::labelBox(int index) const
{
    QPointF at = point(centreAngle(index), label_);
    // A 98×60 box centred on the entry's centre line at the label radius, the same size as a
    // WheelLabel.
    return {at.x() - 49, at.y() - 30, 98, 60};
}

QRectF WheelGeometry::utilityButton(int index) const
{
    // Four 24-wide buttons spread over a 114-wide row, the first and last at its ends.
    constexpr double row = 114;
    constexpr double button = 24;
    // (114 − 24) / 3 = 30, so the buttons start at 0, 30, 60 and 90 along a row that begins 57 px
    // left of the centre and sits 73 px above it.
    const double step = (row - button) / (utilityCount - 1);
    return {centre_.x() - row / 2 + index * step, centre_.y() - 73, button, button};
}

QRectF WheelGeometry::nameBox() const
{
    return {centre_.x() - 72, centre_.y() + 28, 144, 40};
}

QRectF WheelGeometry::messageBox() const
{
    return {centre_.x() - 79, centre_.y() - 38, 158, 58};
}

QRectF WheelGeometry::rimCircle(int index) const
{
    // Both rim circles lie outside the segments' outer radius of side/2 − 14.
    double radius = side_ / 2 - (index == 0 ? 7 : 9);
    return {centre_.x() - radius, centre_.y() - radius, 2 * radius, 2 * radius};
}

QPainterPath WheelGeometry::materialPath(bool withMessage) const
{
    QPainterPath path;
    // Winding fill makes overlapping shapes add together instead of cancelling each other out. The
    // corner radii 12 and 14 match those that the name box and the message box paint.
    path.setFillRule(Qt::WindingFill);
    for (int i = 0; i < count_; ++i)
        path.addPath(segmentPath(i));
    path.addRoundedRect(nameBox(), 12, 12);
    for (int i = 0; i < utilityCount; ++i)
        path.addEllipse(utilityButton(i));
    if (withMessage)
        path.addRoundedRect(messageBox(), 14, 14);
    return path;
}

QPainterPath wheelSegmentPath(const QSizeF& size, int index, int count)
{
    // Builds a throwaway geometry for a single path.
    return WheelGeometry(size, count).segmentPath(index);
}

} // namespace sorvane::app
