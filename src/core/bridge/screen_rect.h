#pragma once

namespace sorvane {

// A rectangle in screen coordinates (logical pixels, origin top-left).
struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

} // namespace sorvane
