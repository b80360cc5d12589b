#include "shell/windows/native_policies.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvane::NativePolicies {

namespace {

ScreenRect inset(ScreenRect r, double by)
{
    return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by};
}

// Keeps [v, v + size] inside [lo, hi]; when the area is smaller, the minimum edge wins.
double clampInto(double v, double size, double lo, double hi)
{
    return std::max(std::min(v, hi - size), lo);
}

double maxX(const ScreenRect& r)
{
    return r.x + r.width;
}

double maxY(const ScreenRect& r)
{
    return r.y + r.height;
}

// One ring segment of the wheel in y-downward view coordinates, as the UI draws it: corners
// rounded over 10 pixels by quadratic curves, neighbours 0.035 radian apart.
void addSegment(QPainterPath& path, QPointF c, double R, double r, double sweep, int i)
{
    auto at = [&](double angle, double radius) {
        return QPointF(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
    };
    auto degrees = [](double radians) { return radians * 180.0 / std::numbers::pi; };
    double a = -std::numbers::pi / 2 - sweep / 2 + i * sweep + 0.0175;
    double b = a + sweep - 0.035;
    QRectF outer(c.x() - R, c.y() - R, 2 * R, 2 * R);
    QRectF inner(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPointF first = at(a + 10 / R, R);
    path.moveTo(first);
    // QPainterPath measures angles counter-clockwise with y upward: a clockwise sweep on screen
    // is a negative one here.
    path.arcTo(outer, -degrees(a + 10 / R), -degrees(b - a - 20 / R));
    path.quadTo(at(b, R), at(b, R - 10));
    path.lineTo(at(b, r + 10));
    path.quadTo(at(b, r), at(b - 10 / r, r));
    path.arcTo(inner, -degrees(b - 10 / r), degrees(b - a - 20 / r));
    path.quadTo(at(a, r), at(a, r + 10));
    path.lineTo(at(a, R - 10));
    path.quadTo(at(a, R), first);
    path.closeSubpath();
}

} // namespace

ScreenRect radialFrame(ScreenPoint pointer, ScreenRect visible, double diameter, std::optional<ScreenRect> fileFrame)
{
    ScreenRect area = inset(visible, 8);
    double d = std::max(1.0, std::min({diameter, area.width, area.height}));
    ScreenPoint centre =
        fileFrame ? ScreenPoint{fileFrame->x + fileFrame->width / 2, fileFrame->y + fileFrame->height / 2} : pointer;
    double x = clampInto(centre.x - d / 2, d, area.x, maxX(area));
    double y = clampInto(centre.y - d / 2, d, area.y, maxY(area));
    return {x, y, d, d};
}

ScreenRect paletteFrame(ScreenPoint pointer, ScreenRect visible, double height, double width,
                        std::optional<ScreenRect> fileFrame)
{
    ScreenRect area = inset(visible, 12);
    double w = std::max(1.0, std::min(width, area.width));
    double h = std::max(1.0, std::min(height, area.height));
    double x = 0;
    double y = 0;
    if (!fileFrame) {
        // Top edge 24 above the pointer, 14 to its right, or to its left when that passes the edge.
        y = pointer.y - 24;
        x = pointer.x + 14;
        if (x + w > maxX(area))
            x = pointer.x - w - 14;
    } else {
        const ScreenRect& f = *fileFrame;
        // Top edge 12 above the file's.
        y = f.y - 12;
        x = maxX(f) + 12;
        if (x + w > maxX(area)) {
            x = f.x - w - 12;
            if (x < area.x) {
                // Neither side has room: centred on the file, below it or else above it.
                x = f.x + f.width / 2 - w / 2;
                y = maxY(f) + 12;
                if (y + h > maxY(area))
                    y = f.y - h - 12;
            }
        }
    }
    return {clampInto(x, w, area.x, maxX(area)), clampInto(y, h, area.y, maxY(area)), w, h};
}

QPainterPath wheelMaterialPath(Size size, int count)
{
    QPainterPath path;
    if (count < 1)
        return path;
    path.setFillRule(Qt::WindingFill);
    double s = std::min(size.width, size.height);
    QPointF c(size.width / 2, size.height / 2);
    double R = s / 2 - 14;
    double r = 0.218 * s;
    double sweep = 2 * std::numbers::pi / count;
    for (int i = 0; i < count; ++i)
        addSegment(path, c, R, r, sweep, i);
    path.addRoundedRect(QRectF(c.x() - 72, c.y() + 28, 144, 40), 12, 12);
    for (double left : {-57.0, -27.0, 3.0, 33.0})
        path.addEllipse(QRectF(c.x() + left, c.y() - 73, 24, 24));
    return path;
}

const std::vector<std::string>& fileManagerClasses()
{
    static const std::vector<std::string> classes{"org.gnome.Nautilus", "dolphin", "thunar", "nemo", "caja", "pcmanfm",
                                                  "pcmanfm-qt"};
    return classes;
}

bool isFileManager(const std::vector<std::string>& windowClasses)
{
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        return s;
    };
    for (const auto& name : windowClasses)
        for (const auto& known : fileManagerClasses())
            if (lower(name) == lower(known))
                return true;
    return false;
}

bool shouldOfferPointerPalette(const std::vector<std::string>& windowClasses, bool shift, bool secondaryDown)
{
    return shift && secondaryDown && isFileManager(windowClasses);
}

} // namespace sorvane::NativePolicies
