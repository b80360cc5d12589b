#pragma once

#include "app/models/conversion_action.h"
#include "app/models/file_capability.h"
#include "channel/value.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvane::app {

// One option that the options screen shows for an action, and so one that is remembered: its
// kind and the values it may take.
struct OptionRule {
    enum class Kind { text, integer, number, boolean };
    std::string key;
    Kind kind = Kind::text;
    std::optional<double> minimum;
    std::optional<double> maximum;
    bool wholeNumbers = false;

    // True when the value may stand as this option's value.
    bool accepts(const channel::Value& value) const;
};

// The pages and resolution of pdf_png and pdf_jpeg, as the engine declares them.
inline constexpr std::int64_t defaultResolution = 144;
inline constexpr std::int64_t minResolution = 36;
inline constexpr std::int64_t maxResolution = 600;

// The options a chosen action starts with before anything is remembered: quality 0.9, longest
// side 1600 and an empty range for a registry action, each field's default for a catalog
// capability. An option not among them (the page exports' pages and resolution) is absent, and
// the engine uses its own default.
channel::Map defaultOptions(const ConversionAction& action, const std::optional<FileCapability>& capability);

// The options of the action that the options screen lets the user set.
std::vector<OptionRule> optionRules(const ConversionAction& action, const std::optional<FileCapability>& capability);

// The name the action's options are remembered under: the capability id for a catalog
// capability, otherwise the action id.
std::string optionsName(const ConversionAction& action, const std::optional<FileCapability>& capability);

} // namespace sorvane::app
