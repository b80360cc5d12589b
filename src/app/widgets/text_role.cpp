/*
 * Maps text roles to fonts and line heights taken from the light palette theme, and builds
 * StyledLabels that use them. Colours are not set here: labels take a palette role and read it
 * when they paint.
 */
#include "app/widgets/text_role.h"

#include "app/theme/palette_theme.h"

#include "app/widgets/styled_label.h"

namespace sorvane::app {

QFont fontFor(TextRole role)
{
    // The theme is built once, on the first call, and shared by every later call.
    static const PaletteTheme theme = paletteTheme(Brightness::light);
    switch (role) {
    case TextRole::headline:
        return theme.headlineSmall.font(theme.fontFamily);
    case TextRole::title:
        return theme.titleMedium.font(theme.fontFamily);
    case TextRole::body:
        return theme.bodyMedium.font(theme.fontFamily);
    case TextRole::small:
        return theme.bodySmall.font(theme.fontFamily);
    case TextRole::label:
        return theme.labelLarge.font(theme.fontFamily);
    case TextRole::caption: {
        // Small capitals of info rows and section headings.
        QFont font = theme.bodySmall.font(theme.fontFamily);
        font.setWeight(QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        return font;
    }
    }
    // Reached only for a value outside the enum; it falls back to the body font.
    return theme.bodyMedium.font(theme.fontFamily);
}

double lineHeightFor(TextRole role)
{
    static const PaletteTheme theme = paletteTheme(Brightness::light);
    switch (role) {
    case TextRole::body:
        return theme.bodyMedium.lineHeight;
    case TextRole::small:
        return theme.bodySmall.lineHeight;
    case TextRole::headline:
    case TextRole::title:
    case TextRole::label:
    case TextRole::caption:
        break;
    }
    // Roles without a line height give 0, which makes StyledLabel leave their layout to QLabel.
    return 0.0;
}

QLabel* makeLabel(const QString& text, TextRole role, QWidget* parent, QPalette::ColorRole color)
{
    auto* label = new StyledLabel(text, lineHeightFor(role), parent);
    label->setFont(fontFor(role));
    label->setForegroundRole(color);
    // Plain text format is one of the conditions StyledLabel needs to apply the role's line
    // height; if the format is later set to rich text, the label goes back to QLabel's layout.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace sorvane::app
