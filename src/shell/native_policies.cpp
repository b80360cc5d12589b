#include "shell/native_policies.h"

#include <algorithm>

namespace sorvane::NativePolicies {

namespace {

ScreenRect inset(ScreenRect r, double by)
{
    return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by};
}

// Keeps [v, v + size] inside [lo, hi]; when the area is smaller, the minimum edge wins.
double clampInto(double v, double size, double lo, double hi)
{
    v = std::min(v, hi - size);
    return std::max(v, lo);
}

} // namespace

ScreenRect radialFrame(ScreenPoint pointer, ScreenRect visible, double diameter, std::optional<ScreenRect> fileFrame)
{
    ScreenRect area = inset(visible, 8);
    double d = std::max(1.0, std::min({diameter, area.width, area.height}));
    ScreenPoint centre = fileFrame ? ScreenPoint{fileFrame->x + fileFrame->width / 2, fileFrame->y + fileFrame->height / 2}
                                   : pointer;
    double x = clampInto(centre.x - d / 2, d, area.x, area.x + area.width);
    double y = clampInto(centre.y - d / 2, d, area.y, area.y + area.height);
    return {x, y, d, d};
}

ScreenRect paletteFrame(ScreenPoint pointer, ScreenRect visible, double height, double width,
                        std::optional<ScreenRect> fileFrame)
{
    ScreenRect area = inset(visible, 12);
    double w = std::max(1.0, std::min(width, area.width));
    double h = std::max(1.0, std::min(height, area.height));
    double right = area.x + area.width;
    double bottom = area.y + area.height;
    double x = 0;
    double y = 0;
    if (!fileFrame) {
        // The panel's top edge is 24 above the pointer, 14 to its right or else to its left.
        y = pointer.y - 24;
        x = pointer.x + 14;
        if (x + w > right)
            x = pointer.x - w - 14;
    } else {
        const ScreenRect& f = *fileFrame;
        y = f.y - 12;
        x = f.x + f.width + 12;
        if (x + w > right) {
            x = f.x - w - 12;
            if (x < area.x) {
                // Neither side has room: centre on the file, below it or else above it.
                x = f.x + f.width / 2 - w / 2;
                y = f.y + f.height + 12;
                if (y + h > bottom)
                    y = f.y - h - 12;
            }
        }
    }
    x = clampInto(x, w, area.x, right);
    y = clampInto(y, h, area.y, bottom);
    return {x, y, w, h};
}

} // namespace sorvane::NativePolicies
