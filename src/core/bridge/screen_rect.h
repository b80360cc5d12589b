#pragma once

namespace sorvane {

// A rectangle on screen in logical pixels, in the desktop's global coordinates as Qt gives them:
// origin at the top left, y downward.
struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

} // namespace sorvane
