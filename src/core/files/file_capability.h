#pragma once

#include "channel/value.h"
#include "core/files/option_field.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvane {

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
