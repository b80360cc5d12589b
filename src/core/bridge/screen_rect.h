#pragma once

namespace sorvane {

// A rectangle on screen in logical pixels. Where it is used says which corner is the origin: the
// file frame that the selection hands to the palette has it at the bottom left of the primary
// screen, with y upward.
struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

} // namespace sorvane
