#pragma once

#include "core/bridge/screen_rect.h"

#include <QPainterPath>

#include <optional>
#include <string>
#include <vector>

// Pure placement and shape rules of the palette. Rectangles and points are in Qt's global screen
// coordinates (origin at the top left, y downward); shapes are in the window's own coordinates.
namespace sorvane::NativePolicies {

struct ScreenPoint {
    double x = 0;
    double y = 0;
};

struct Size {
    double width = 0;
    double height = 0;
};

// The square frame of the wheel: centred on the file's icon (or the pointer), as large as
// `diameter` allows inside the visible area inset by 8, and shifted to stay inside it.
ScreenRect radialFrame(ScreenPoint pointer, ScreenRect visible, double diameter, std::optional<ScreenRect> fileFrame);

// The frame of the rectangular panel: beside the file's icon (right, else left, else centred below
// or above it), or beside the pointer, clamped into the visible area inset by 12.
ScreenRect paletteFrame(ScreenPoint pointer, ScreenRect visible, double height, double width,
                        std::optional<ScreenRect> fileFrame);

// The areas of the wheel that react to the pointer, in the view's coordinates: one ring segment
// per entry, the name box and the four utility buttons. Empty when count < 1.
QPainterPath wheelMaterialPath(Size size, int count);

// The file managers whose windows the gesture and the selection read from, by WM_CLASS.
const std::vector<std::string>& fileManagerClasses();
// True when one of the window's class names is a known file manager (letter case ignored).
bool isFileManager(const std::vector<std::string>& windowClasses);

// True exactly when the active window is a file manager, Shift is held and the secondary button
// went down.
bool shouldOfferPointerPalette(const std::vector<std::string>& windowClasses, bool shift, bool secondaryDown);

} // namespace sorvane::NativePolicies
