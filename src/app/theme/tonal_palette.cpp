/*
 * Converts between sRGB and CIE LCh(ab) under the D65 white so that a palette can keep one hue and
 * chroma while its tone varies. fromColor runs sRGB to linear light to XYZ to Lab and keeps only
 * hue and chroma. tone() runs the reverse path from a chosen L* and, where needed, lowers chroma
 * by bisection until the colour fits sRGB.
 */
#include "app/theme/tonal_palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvane::app {

namespace {

// D65 reference white.
constexpr double whiteX = 0.95047;
constexpr double whiteY = 1.0;
constexpr double whiteZ = 1.08883;

double linearize(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double delinearize(double c)
{
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

// Below the threshold e a straight line replaces the cube root, so values near black stay on a
// finite slope.
double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

double labFInverse(double f)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    double cube = f * f * f;
    return cube > e ? cube : (116.0 * f - 16.0) / k;
}

struct Rgb {
    double r, g, b;
    bool inGamut() const
    {
        // The tolerance keeps rounding in the matrix from rejecting colours that lie exactly on
        // the sRGB boundary, such as white.
        constexpr double slack = 1e-9;
        return r >= -slack && r <= 1 + slack && g >= -slack && g <= 1 + slack && b >= -slack && b <= 1 + slack;
    }
};

// CIE LCh(ab) to linear-light sRGB, unclamped.
Rgb lchToLinearRgb(double lightness, double chroma, double hueDegrees)
{
    double h = hueDegrees * std::numbers::pi / 180.0;
    double a = chroma * std::cos(h);
    double b = chroma * std::sin(h);
    double fy = (lightness + 16.0) / 116.0;
    double fx = fy + a / 500.0;
    double fz = fy - b / 200.0;
    double x = whiteX * labFInverse(fx);
    double y = whiteY * labFInverse(fy);
    double z = whiteZ * labFInverse(fz);
    return {
        3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
        -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
        0.0556434 * x - 0.2040259 * y + 1.0572252 * z,
    };
}

} // namespace

TonalPalette TonalPalette::fromColor(QColor color)
{
    QColor rgb = color.toRgb();
    double r = linearize(rgb.redF());
    double g = linearize(rgb.greenF());
    double b = linearize(rgb.blueF());
    double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    double fx = labF(x / whiteX);
    double fy = labF(y / whiteY);
    double fz = labF(z / whiteZ);
    double a = 500.0 * (fx - fy);
    double bb = 200.0 * (fy - fz);
    // atan2 returns -180..180, so negative angles move into 0..360: -90 becomes 270.
    double hue = std::atan2(bb, a) * 180.0 / std::numbers::pi;
    if (hue < 0)
        hue += 360.0;
    return {hue, std::hypot(a, bb)};
}

TonalPalette TonalPalette::rotated(double degrees) const
{
    // Adding 360 before fmod keeps the result non-negative for turns down to -360: hue 350 turned
    // by 20 gives 730, then 10; hue 10 turned by -30 gives 340.
    return {std::fmod(hue_ + degrees + 360.0, 360.0), chroma_};
}

QColor TonalPalette::tone(double tone) const
{
    double lightness = std::clamp(tone, 0.0, 100.0);
    // Keep the hue and tone; find the largest chroma up to the requested one that sRGB can show.
    double low = 0.0;
    double high = chroma_;
    Rgb rgb = lchToLinearRgb(lightness, high, hue_);
    if (!rgb.inGamut()) {
        // In this bisection, low only moves to chromas that tested in gamut. Thirty halvings
        // narrow the gap to chroma_/2^30, so chroma 60 ends within about 6e-8.
        for (int i = 0; i < 30; ++i) {
            double mid = (low + high) / 2.0;
            if (lchToLinearRgb(lightness, mid, hue_).inGamut())
                low = mid;
            else
                high = mid;
        }
        rgb = lchToLinearRgb(lightness, low, hue_);
    }
    // The inner clamp removes the slack that inGamut allows, so pow never sees a negative value;
    // the outer clamp holds the encoded value in 0..1.
    auto channel = [](double c) { return std::clamp(delinearize(std::clamp(c, 0.0, 1.0)), 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(channel(rgb.r)), static_cast<float>(channel(rgb.g)),
                            static_cast<float>(channel(rgb.b)));
}

} // namespace sorvane::app
