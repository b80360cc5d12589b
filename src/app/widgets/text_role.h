#pragma once

#include <QFont>
#include <QPalette>

class QLabel;
class QWidget;

namespace sorvane::app {

// The theme's text styles by their use. Fonts do not change with brightness; colours come from
// the widget's palette at paint time, so a theme change reaches every label.
enum class TextRole { headline, title, body, small, label, caption };

QFont fontFor(TextRole role);
// The role's line height as a multiple of its font size; 0 keeps the font's own.
double lineHeightFor(TextRole role);

// A label in the style: its font, its line height, and the palette role it draws its text with.
QLabel* makeLabel(const QString& text, TextRole role, QWidget* parent,
                  QPalette::ColorRole color = QPalette::WindowText);

// The colour of secondary text (the theme's on-surface variant) and of errors.
inline constexpr QPalette::ColorRole secondaryText = QPalette::PlaceholderText;
inline constexpr QPalette::ColorRole errorText = QPalette::BrightText;

} // namespace sorvane::app
