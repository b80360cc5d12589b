#pragma once

#include <QColor>
#include <QPalette>

namespace sorvane::app {

// The wheel's own colours, from the theme in the palette: a foreground that is dark on a light
// theme and light on a dark one, glass fills for the segments and boxes, and their edges.
struct WheelColors {
    bool dark = false;
    QColor foreground;
    QColor secondary;
    QColor primary;
    QColor glassStart, glassEnd;   // the diagonal fill of a segment at rest
    QColor activeStart, activeEnd; // the same, tinted, for the active segment
    QColor edge, activeEdge;
    QColor box; // name box, message box
    QColor rimOuter, rimInner;
    QColor disc; // the opaque backdrop when the window cannot be translucent

    // opaque: reduced transparency, or a window that cannot show see-through pixels.
    static WheelColors from(const QPalette& palette, bool opaque);
};

// a at t = 0, b at t = 1.
QColor mixColor(const QColor& a, const QColor& b, double t);

} // namespace sorvane::app
