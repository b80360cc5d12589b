#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace sorvane::app {

// The path of wheel entry `index` of `count` in a view of `size`: a ring segment centred on
// angle index·2π/count − π/2 (angles clockwise from +x with y down, so entry 0 points straight
// up), 0.035 rad shorter than its sweep so that neighbours keep a gap, corners rounded over 10.
QPainterPath wheelSegmentPath(const QSizeF& size, int index, int count);

// Every measure of the wheel in one view: the ring, the labels, the utility row, the name box and
// the message box. All in the view's logical pixels.
class WheelGeometry {
public:
    static constexpr double gap = 0.035;
    static constexpr double corner = 10.0;
    static constexpr int utilityCount = 4;

    WheelGeometry(const QSizeF& size, int count);

    int count() const { return count_; }
    double side() const { return side_; }
    QPointF centre() const { return centre_; }
    double outerRadius() const { return outer_; }
    double innerRadius() const { return inner_; }
    double labelRadius() const { return label_; }
    double sweep() const; // 2π / count

    // Angle of entry i's centre line: i·sweep − π/2.
    double centreAngle(int index) const;
    QPainterPath segmentPath(int index) const;
    // The entry whose segment holds the point, or none (the gaps, the middle and the outside).
    std::optional<int> segmentAt(const QPointF& point) const;

    QRectF labelBox(int index) const;      // 98 × 60 around the label radius
    QRectF utilityButton(int index) const; // 24 × 24: search, add, settings, close
    QRectF nameBox() const;                // 144 × 40 below the centre
    QRectF messageBox() const;             // 158 × 58 over the centre
    QRectF rimCircle(int index) const;     // the two thin circles of the rim: 0 outer, 1 inner

    // The areas that take the pointer: segments, utility buttons, name box, and the message box
    // when a message is shown.
    QPainterPath materialPath(bool withMessage) const;

private:
    QPointF point(double angle, double radius) const;

    QSizeF size_;
    int count_;
    double side_;
    QPointF centre_;
    double outer_;
    double inner_;
    double label_;
};

} // namespace sorvane::app
