/*
 * Derives the wheel's colours from a QPalette. The window colour's lightness picks a dark or light
 * theme, each theme has fixed glass fills, and the active fills are mixed from the glass toward
 * the highlight colour. The opaque flag raises the fill alphas to 1, so nothing shows through.
 */
#include "app/wheel/wheel_colors.h"

namespace sorvane::app {

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

QColor mixColor(const QColor& a, const QColor& b, double t)
{
    // Blends each channel linearly, alpha included, in RGB float: t 0.25 from opaque black to
    // opaque white gives a grey at 0.25.
    auto mix = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
    QColor from = a.toRgb();
    QColor to = b.toRgb();
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

WheelColors WheelColors::from(const QPalette& palette, bool opaque)
{
    WheelColors c;
    const QColor surface = palette.color(QPalette::Active, QPalette::Window);
    // QColor lightness runs 0..255, so 128 splits the themes in half.
    c.dark = surface.lightness() < 128;
    c.foreground = palette.color(QPalette::Active, QPalette::WindowText);
    c.secondary = palette.color(QPalette::Active, QPalette::PlaceholderText);
    c.primary = palette.color(QPalette::Active, QPalette::Highlight);

    // Glass: light from the top left. Without a blur behind the window the fill stays dense
    // enough that labels read on any desktop.
    const double alpha = opaque ? 1.0 : 0.9;
    if (c.dark) {
        c.glassStart = withAlpha(QColor(50, 55, 66), alpha);
        c.glassEnd = withAlpha(QColor(27, 30, 37), alpha);
        c.edge = withAlpha(QColor(255, 255, 255), 0.13);
        c.box = withAlpha(QColor(36, 40, 48), opaque ? 1.0 : 0.94);
        c.rimOuter = withAlpha(c.foreground, 0.22);
        c.rimInner = withAlpha(c.foreground, 0.10);
    } else {
        c.glassStart = withAlpha(QColor(255, 255, 255), alpha);
        c.glassEnd = withAlpha(QColor(236, 239, 244), alpha);
        c.edge = withAlpha(QColor(27, 32, 41), 0.13);
        c.box = withAlpha(QColor(255, 255, 255), opaque ? 1.0 : 0.95);
        c.rimOuter = withAlpha(c.foreground, 0.20);
        c.rimInner = withAlpha(c.foreground, 0.08);
    }
    const double tint = c.dark ? 0.30 : 0.20;
    // Active fills keep an alpha of at least 0.95, so the highlight stays dense even on
    // translucent glass. On a dark theme the tint is 0.30 at the start and 0.38 at the end.
    c.activeStart = withAlpha(mixColor(c.glassStart, c.primary, tint), std::max(alpha, 0.95));
    c.activeEnd = withAlpha(mixColor(c.glassEnd, c.primary, tint + 0.08), std::max(alpha, 0.95));
    c.activeEdge = withAlpha(c.primary, 0.9);
    // A shade away from the segments, so that they stand apart on it.
    c.disc = mixColor(surface, c.foreground, c.dark ? 0.04 : 0.07);
    // Forced opaque because mixColor also blends alpha, which a translucent window colour would
    // otherwise carry into the disc.
    c.disc.setAlpha(255);
    return c;
}

} // namespace sorvane::app
