#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

namespace sorvane::app {

enum class Brightness { light, dark };

// The colour roles of the palette's screens: a tonal scheme from the seed colour, with the
// brand colours replacing five of its roles.
struct ColorScheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceContainer, surfaceContainerHigh, surfaceVariant, onSurfaceVariant;
    QColor outline, outlineVariant;
    QColor inverseSurface, onInverseSurface, inversePrimary;
    QColor shadow, scrim;
};

// A text style: sizes in device-independent pixels, line height as a multiple of the size.
struct TextStyle {
    QColor color;
    int pixelSize = 13;
    int weight = QFont::Normal;
    double letterSpacing = 0.0;
    double lineHeight = 0.0; // 0 leaves the font's own line height

    QFont font(const QString& family) const;
};

// The visual theme shared by every screen of the palette.
struct PaletteTheme {
    Brightness brightness = Brightness::light;
    ColorScheme colors;
    QString fontFamily; // the desktop's default sans

    TextStyle headlineSmall;
    TextStyle titleMedium;
    TextStyle bodyMedium;
    TextStyle bodySmall; // the small text of the settings screen
    TextStyle labelLarge;

    int iconSize = 20;
    QColor iconColor;
    QColor dividerColor;
    int dividerThickness = 1;

    QColor fieldFill;
    QColor fieldOutline;        // focused or disabled
    QColor fieldOutlineEnabled; // enabled and not focused
    int fieldPaddingHorizontal = 14;
    int fieldPaddingVertical = 12;
    int fieldRadius = 12;
    int filledButtonRadius = 12;
    int outlinedButtonRadius = 12;
    int outlinedButtonMinHeight = 38;

    int tooltipDelayMs = 400;
    int changeAnimationMs = 200;

    // The Qt palette for widgets that read colours from it.
    QPalette palette() const;
};

// The theme for one brightness.
PaletteTheme paletteTheme(Brightness brightness);

// True when the desktop asks for high contrast: through Qt's accessibility hints where Qt reports
// them, else by an application palette of black and white text and window (a contrast ratio of
// 19:1 or more, which no ordinary theme has).
bool desktopAsksHighContrast();

// The colour between two colours at t (0 gives from, 1 gives to), channel by channel.
QColor blendColor(const QColor& from, const QColor& to, double t);

// The theme's colours between two themes at t, for the change animation; sizes come from `to`.
PaletteTheme blendTheme(const PaletteTheme& from, const PaletteTheme& to, double t);

} // namespace sorvane::app
