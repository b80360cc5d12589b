#pragma once

#include "app/widgets/glyph.h"

#include <QString>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace sorvane::app {

class ToggleSwitch;

// Small building blocks shared by the panel screens.

// A one-pixel line in the theme's divider colour.
QWidget* makeDivider(QWidget* parent);

// A tinted box with a glyph and wrapped text.
QWidget* makeNotice(Glyph glyph, const QString& text, QWidget* parent);

// A label in small capitals and secondary colour, then a right-aligned one-line value; the value
// label is named objectName + "-value".
QWidget* makeInfoRow(const QString& label, const QString& value, const QString& objectName, QWidget* parent);

// A section heading: the title in upper case, secondary colour.
QLabel* makeSectionHeading(const QString& title, QWidget* parent);

// A row with a title (and an optional subtitle below it) and a switch at the right.
QWidget* makeSwitchRow(const QString& title, const QString& subtitle, ToggleSwitch*& toggle, QWidget* parent);

// A vertical scroll area without a frame or background that is no Tab stop of its own: the
// controls inside take the focus, and Up and Down go on to the panel, which moves the focus.
QScrollArea* makeScrollArea(QWidget* parent);

// Scrolls the nearest scroll area around the widget so that the widget is in view.
void revealInScrollArea(QWidget* widget);

// A vertical scrolling page without a frame or background; content goes into `column`.
QScrollArea* makeScrollPage(QWidget* parent, QVBoxLayout*& column);

// A glyph drawn at a fixed size in a palette role.
QWidget* makeGlyphView(Glyph glyph, int side, QWidget* parent, int colorRole);

} // namespace sorvane::app
