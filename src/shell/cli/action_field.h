#pragma once

#include "channel/value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

struct ActionOption;
struct NativeAction;
struct OptionField;

// What a value given on the command line must be.
enum class FieldKind {
    integer,       // a whole number
    number,        // a real number
    boolean,       // true or false
    text,          // any text, kept as written
    pageList,      // page numbers counted from 1, such as 3,1,2
    pageRotations, // page:degrees pairs, pages counted from 1, such as 1:90,3:-90
};

// One option an action declares, read the same way whether the action is native (its row in the
// native table) or a catalog capability (its option fields for the selected files).
struct ActionField {
    std::string key;
    FieldKind kind = FieldKind::text;
    std::string label;
    channel::Value defaultValue; // null when absence means something of its own (every page)
    std::optional<double> minimum;
    std::optional<double> maximum;
};

// The kind's name in listings and JSON ("integer", "page list", ...).
std::string_view fieldKindName(FieldKind kind);

std::vector<ActionField> fieldsOf(const NativeAction& action);
std::vector<ActionField> fieldsOf(const std::vector<OptionField>& fields);

// A number as people write it: 0.9, 16384, 0.25.
std::string decimalText(double value);

} // namespace sorvane
