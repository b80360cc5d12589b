#pragma once

#include "channel/value.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// One option that the user may set before running a capability. `defaultValue` is an integer,
// a double, a boolean or a text matching `type` ("number", "bool" or "text").
struct OptionField {
    std::string key;
    std::string label;
    channel::Value defaultValue;
    std::string type;
    // The range the label states ("Quality (0.1–1)"), so that a caller can refuse a value before
    // the job runs; the engine checks its own bounds again. Not part of the wire form.
    std::optional<double> minimum{};
    std::optional<double> maximum{};

    channel::Map json() const;
    friend bool operator==(const OptionField&, const OptionField&) = default;
};

// One conversion ("convert." + target) or tool ("tool." + name) that the catalog offers.
struct FileCapability {
    std::string id;
    std::string title;
    std::string ext;
    std::string summary;
    std::optional<std::string> requirement;
    std::string warning;
    bool combined = false;
    std::optional<std::string> nativeAction;
    std::vector<OptionField> fields;

    // Wire form of ten keys; "available" is true exactly when there is no requirement.
    channel::Map json() const;
    friend bool operator==(const FileCapability&, const FileCapability&) = default;
};

} // namespace sorvane
