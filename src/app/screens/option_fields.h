#pragma once

#include "channel/value.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace sorvane::app {

class PaletteController;

// How a text field's text becomes the option's value.
enum class OptionParse {
    text,           // the raw text
    integer,        // a whole number, 0 when the text is not one
    number,         // a number when the text is one (whole or decimal), else the raw text
    wholeOrDefault, // as integer, but nothing (the action's default) while the field is empty
};

// The values a number field accepts, and what it says under the field about any other.
struct OptionBounds {
    double minimum = 0;
    double maximum = 0;
    bool wholeNumbers = false;
    QString rangeMessage; // for a number outside the bounds
    QString wholeMessage; // for a fraction where whole numbers are asked
};

// The bounds a field's label states at its end, "Quality (0.1–1)" or "Channels (1 or 2)" (whole
// numbers), with the messages the engine gives for values outside them; none when it states none.
std::optional<OptionBounds> boundsFromLabel(const std::string& key, const QString& label);

// What the field says about the text: empty when the value may run.
QString checkOption(const QString& text, const OptionBounds& bounds);

// A labelled text field bound to options[key]; an optional suffix ("px") sits at its right end.
// With bounds, a value outside them is named under the field as it is typed, and the checks
// receive a test that is true while the field holds a value that may run.
QWidget* makeTextOption(PaletteController& controller, const std::string& key, const QString& label,
                        const QString& hint, const QString& suffix, OptionParse parse, QWidget* parent,
                        const QString& objectName = {}, const std::optional<OptionBounds>& bounds = std::nullopt,
                        std::vector<std::function<bool()>>* checks = nullptr);

// The control of one capability field: a switch row for "bool", else a text field (numbers for
// "number", checked against the bounds its label states). A switch adds a refresher that shows
// the option's current value.
QWidget* makeCapabilityField(PaletteController& controller, const std::string& capabilityId, const channel::Map& field,
                             QWidget* parent, std::vector<std::function<void()>>& refreshers,
                             std::vector<std::function<bool()>>& checks);

// The value as a text field shows it; null is empty.
QString optionText(const channel::Value& value);

// The text turned into an option value.
channel::Value parseOption(const QString& text, OptionParse parse);

} // namespace sorvane::app
