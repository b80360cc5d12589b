/*
 * Builds the light and dark themes of the palette, turns a theme into a QPalette for Qt widgets,
 * detects a high-contrast desktop and interpolates between two themes for the change animation.
 * paletteTheme starts from a tonal scheme derived from one seed colour and overrides five roles
 * with fixed colours. It then derives the text styles and field colours from the overridden roles,
 * so those steps must stay after the overrides. blendTheme works on finished themes and blends
 * only their colours.
 */
#include "app/theme/palette_theme.h"

#include "app/theme/tonal_palette.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStyleHints>
#if QT_VERSION >= QT_VERSION_CHECK(6, 10, 0)
#include <QAccessibilityHints>
#endif

#include <cmath>

namespace sorvane::app {

namespace {

// The same value is the dark primary override in paletteTheme, so in dark mode primary is exactly
// the seed.
constexpr QRgb seedColor = 0xFF9BC8FF;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The tonal scheme from the seed: primary from the seed's hue with at least moderate chroma,
// quieter secondary, tertiary a sixth of a turn away, near-grey neutrals, a fixed red for errors.
ColorScheme tonalScheme(Brightness brightness)
{
    TonalPalette seed = TonalPalette::fromColor(QColor::fromRgba(seedColor));
    // A floor, not a fixed value: a seed chroma of 30 becomes 48, while 60 stays 60. The other
    // palettes take a fixed chroma whatever the seed's chroma is.
    TonalPalette primary = seed.withChroma(std::max(seed.chroma(), 48.0));
    TonalPalette secondary = seed.withChroma(16.0);
    TonalPalette tertiary = seed.rotated(60.0).withChroma(24.0);
    TonalPalette neutral = seed.withChroma(4.0);
    TonalPalette neutralVariant = seed.withChroma(8.0);
    TonalPalette error(40.0, 80.0);

    const bool light = brightness == Brightness::light;
    // Each role takes one tone in light mode and another in dark. Primary is tone 40 on light and
    // 80 on dark, and its on-colour takes the opposite end (100 and 20), so text on a role keeps
    // contrast in both modes.
    auto pick = [light](const TonalPalette& p, double lightTone, double darkTone) {
        return p.tone(light ? lightTone : darkTone);
    };
    ColorScheme s;
    s.primary = pick(primary, 40, 80);
    s.onPrimary = pick(primary, 100, 20);
    s.primaryContainer = pick(primary, 90, 30);
    s.onPrimaryContainer = pick(primary, 10, 90);
    s.secondary = pick(secondary, 40, 80);
    s.onSecondary = pick(secondary, 100, 20);
    s.secondaryContainer = pick(secondary, 90, 30);
    s.onSecondaryContainer = pick(secondary, 10, 90);
    s.tertiary = pick(tertiary, 40, 80);
    s.onTertiary = pick(tertiary, 100, 20);
    s.tertiaryContainer = pick(tertiary, 90, 30);
    s.onTertiaryContainer = pick(tertiary, 10, 90);
    s.error = pick(error, 40, 80);
    s.onError = pick(error, 100, 20);
    s.errorContainer = pick(error, 90, 30);
    s.onErrorContainer = pick(error, 10, 90);
    // Surfaces sit near the ends of the neutral palette (98 light, 6 dark), and their containers
    // step inward: 94 then 92 in light, 12 then 17 in dark.
    s.surface = pick(neutral, 98, 6);
    s.onSurface = pick(neutral, 10, 90);
    s.surfaceContainer = pick(neutral, 94, 12);
    s.surfaceContainerHigh = pick(neutral, 92, 17);
    s.surfaceVariant = pick(neutralVariant, 90, 30);
    s.onSurfaceVariant = pick(neutralVariant, 30, 80);
    s.outline = pick(neutralVariant, 50, 60);
    s.outlineVariant = pick(neutralVariant, 80, 30);
    s.inverseSurface = pick(neutral, 20, 90);
    s.onInverseSurface = pick(neutral, 95, 20);
    s.inversePrimary = pick(primary, 80, 40);
    s.shadow = QColor(Qt::black);
    s.scrim = QColor(Qt::black);
    return s;
}

} // namespace

QFont TextStyle::font(const QString& family) const
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    // Absolute spacing adds the value in pixels between letters, so a negative value such as the
    // headline's -0.65 tightens the text.
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

PaletteTheme paletteTheme(Brightness brightness)
{
    const bool light = brightness == Brightness::light;
    PaletteTheme t;
    t.brightness = brightness;
    t.colors = tonalScheme(brightness);
    ColorScheme& c = t.colors;
    // Set after tonalScheme, so these replace its tonal values. Roles paired with them, such as
    // onPrimary, keep their tonal values and are not recomputed.
    c.primary = QColor::fromRgba(light ? 0xFF285B91 : 0xFF9BC8FF);
    c.surface = QColor::fromRgba(light ? 0xFFF5F5F3 : 0xFF111318);
    c.onSurface = QColor::fromRgba(light ? 0xFF1B2029 : 0xFFF5F5F3);
    c.onSurfaceVariant = QColor::fromRgba(light ? 0xFF58606D : 0xFFA9AFBA);
    c.outlineVariant = QColor::fromRgba(light ? 0xFFD5D8DE : 0xFF353A43);

    t.fontFamily = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    // Fields in TextStyle order: colour, pixel size, weight, letter spacing, line height. Body
    // text at 13 px and 1.45 gives lines of about 18.9 px.
    t.headlineSmall = {c.onSurface, 23, QFont::DemiBold, -0.65, 0.0};
    t.titleMedium = {c.onSurface, 14, QFont::DemiBold, 0.0, 0.0};
    t.bodyMedium = {c.onSurface, 13, QFont::Normal, 0.0, 1.45};
    t.bodySmall = {c.onSurfaceVariant, 11, QFont::Normal, 0.0, 1.45};
    t.labelLarge = {c.onSurface, 13, QFont::DemiBold, 0.0, 0.0};

    t.iconColor = c.onSurfaceVariant;
    // These take alpha from the overridden roles: the divider is outlineVariant at 60%, and the
    // field fill is onSurface at 3.5%.
    t.dividerColor = withAlpha(c.outlineVariant, 0.6);
    t.fieldFill = withAlpha(c.onSurface, 0.035);
    t.fieldOutline = c.outlineVariant;
    t.fieldOutlineEnabled = withAlpha(c.outlineVariant, 0.65);
    return t;
}

QPalette PaletteTheme::palette() const
{
    const ColorScheme& c = colors;
    QPalette p;
    // Active and Inactive get the same colours, so a window that loses focus keeps its look.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, c.surface);
        p.setColor(group, QPalette::WindowText, c.onSurface);
        p.setColor(group, QPalette::Base, c.surface);
        p.setColor(group, QPalette::AlternateBase, c.surfaceContainer);
        p.setColor(group, QPalette::Text, c.onSurface);
        p.setColor(group, QPalette::PlaceholderText, c.onSurfaceVariant);
        p.setColor(group, QPalette::Button, c.surfaceContainerHigh);
        p.setColor(group, QPalette::ButtonText, c.onSurface);
        p.setColor(group, QPalette::BrightText, c.error);
        p.setColor(group, QPalette::Highlight, c.primary);
        p.setColor(group, QPalette::HighlightedText, c.onPrimary);
        p.setColor(group, QPalette::Link, c.primary);
        p.setColor(group, QPalette::LinkVisited, c.tertiary);
        p.setColor(group, QPalette::ToolTipBase, c.inverseSurface);
        p.setColor(group, QPalette::ToolTipText, c.onInverseSurface);
        p.setColor(group, QPalette::Light, c.surfaceContainerHigh);
        p.setColor(group, QPalette::Midlight, c.outlineVariant);
        p.setColor(group, QPalette::Mid, c.outline);
        p.setColor(group, QPalette::Dark, c.onSurfaceVariant);
        p.setColor(group, QPalette::Shadow, c.shadow);
    }
    p.setCurrentColorGroup(QPalette::Active);
    // Disabled content is on-surface at reduced opacity, as the component design asks.
    const QColor disabledText = withAlpha(c.onSurface, 0.38);
    const QColor disabledFill = withAlpha(c.onSurface, 0.12);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText,
                      QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, disabledText);
    for (auto role : {QPalette::Button, QPalette::Highlight})
        p.setColor(QPalette::Disabled, role, disabledFill);
    // Backgrounds keep their active colours when disabled, so only text and fills dim.
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::ToolTipBase})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    return p;
}

namespace {

double relativeLuminance(const QColor& color)
{
    // The sRGB transfer to linear light with the WCAG threshold 0.03928; the weighted sum below is
    // the standard relative luminance.
    auto channel = [](float c) {
        const double v = c;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

bool desktopAsksHighContrast()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 10, 0)
    // Qt reports the contrast preference from 6.10 on; older builds rely only on the palette test
    // below.
    if (QGuiApplication::styleHints()->accessibility()->contrastPreference() == Qt::ContrastPreference::HighContrast)
        return true;
#endif
    const QPalette desktop = QGuiApplication::palette();
    const double a = relativeLuminance(desktop.color(QPalette::Active, QPalette::Window));
    const double b = relativeLuminance(desktop.color(QPalette::Active, QPalette::WindowText));
    // WCAG contrast ratio, lighter over darker. Pure black on white gives (1 + 0.05) / (0 + 0.05)
    // = 21, which passes the 19 threshold.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05) >= 19.0;
}

QColor blendColor(const QColor& from, const QColor& to, double t)
{
    // Linear interpolation per channel: t = 0.25 from 0.2 to 1.0 gives 0.2 + 0.8 × 0.25 = 0.4.
    auto mix = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
    QColor a = from.toRgb();
    QColor b = to.toRgb();
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

PaletteTheme blendTheme(const PaletteTheme& from, const PaletteTheme& to, double t)
{
    // At t of 1 or more the target is returned as is, so the animation ends on exactly the target
    // colours rather than on rounded blends.
    if (t >= 1.0)
        return to;
    // Starting from to gives every field not blended below, such as sizes, brightness and font
    // family, the target's value.
    PaletteTheme out = to;
    // Every colour field of the scheme, blended in place.
    static constexpr QColor ColorScheme::*roles[] = {
        &ColorScheme::primary,
        &ColorScheme::onPrimary,
        &ColorScheme::primaryContainer,
        &ColorScheme::onPrimaryContainer,
        &ColorScheme::secondary,
        &ColorScheme::onSecondary,
        &ColorScheme::secondaryContainer,
        &ColorScheme::onSecondaryContainer,
        &ColorScheme::tertiary,
        &ColorScheme::onTertiary,
        &ColorScheme::tertiaryContainer,
        &ColorScheme::onTertiaryContainer,
        &ColorScheme::error,
        &ColorScheme::onError,
        &ColorScheme::errorContainer,
        &ColorScheme::onErrorContainer,
        &ColorScheme::surface,
        &ColorScheme::onSurface,
        &ColorScheme::surfaceContainer,
        &ColorScheme::surfaceContainerHigh,
        &ColorScheme::surfaceVariant,
        &ColorScheme::onSurfaceVariant,
        &ColorScheme::outline,
        &ColorScheme::outlineVariant,
        &ColorScheme::inverseSurface,
        &ColorScheme::onInverseSurface,
        &ColorScheme::inversePrimary,
        &ColorScheme::shadow,
        &ColorScheme::scrim,
    };
    // A colour field added to ColorScheme but not to roles would jump straight to the target value
    // during the animation instead of blending.
    for (auto role : roles)
        out.colors.*role = blendColor(from.colors.*role, to.colors.*role, t);
    // Only each text style's colour blends; size, weight and spacing come from to.
    for (auto style : {&PaletteTheme::headlineSmall, &PaletteTheme::titleMedium, &PaletteTheme::bodyMedium,
                       &PaletteTheme::bodySmall, &PaletteTheme::labelLarge})
        (out.*style).color = blendColor((from.*style).color, (to.*style).color, t);
    for (auto colour : {&PaletteTheme::iconColor, &PaletteTheme::dividerColor, &PaletteTheme::fieldFill,
                        &PaletteTheme::fieldOutline, &PaletteTheme::fieldOutlineEnabled})
        out.*colour = blendColor(from.*colour, to.*colour, t);
    return out;
}

} // namespace sorvane::app
