#pragma once

#include "channel/value.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace sorvane::app {

class PaletteController;

// How a text field's text becomes the option's value.
enum class OptionParse {
    text,    // the raw text
    integer, // a whole number, 0 when the text is not one
    number,  // a number when the text is one (whole or decimal), else the raw text
};

// A labelled text field bound to options[key]; an optional suffix ("px") sits at its right end.
QWidget* makeTextOption(PaletteController& controller, const std::string& key, const QString& label,
                        const QString& hint, const QString& suffix, OptionParse parse, QWidget* parent,
                        const QString& objectName = {});

// The control of one capability field: a switch row for "bool", else a text field (numbers for
// "number"). A switch adds a refresher that shows the option's current value.
QWidget* makeCapabilityField(PaletteController& controller, const std::string& capabilityId, const channel::Map& field,
                             QWidget* parent, std::vector<std::function<void()>>& refreshers);

// The value as a text field shows it; null is empty.
QString optionText(const channel::Value& value);

// The text turned into an option value.
channel::Value parseOption(const QString& text, OptionParse parse);

} // namespace sorvane::app
