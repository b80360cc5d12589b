#pragma once

#include "core/bridge/screen_rect.h"

#include <optional>

namespace sorvane::NativePolicies {

// Pure placement rules of the palette, in screen coordinates with the origin at the top left and
// y growing downward.
struct ScreenPoint {
    double x = 0;
    double y = 0;
};

// The square frame of the wheel: centred on the file's icon (or the pointer), as large as
// `diameter` allows inside the visible area inset by 8, and shifted to stay inside it.
ScreenRect radialFrame(ScreenPoint pointer, ScreenRect visible, double diameter, std::optional<ScreenRect> fileFrame);

// The frame of the rectangular panel: beside the file's icon (right, else left, else centred below
// or above it), or beside the pointer, clamped into the visible area inset by 12.
ScreenRect paletteFrame(ScreenPoint pointer, ScreenRect visible, double height, double width,
                        std::optional<ScreenRect> fileFrame);

} // namespace sorvane::NativePolicies
