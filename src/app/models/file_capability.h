#pragma once

#include "channel/value.h"

#include <string>
#include <vector>

namespace sorvane::app {

// One format or tool that the host offers for the current selection.
struct FileCapability {
    std::string id; // "convert." + target or "tool." + name
    std::string title;
    std::string extension;
    std::string summary;
    std::string requirement; // shown instead of the summary when not available
    std::string warning;     // notice on the options screen
    std::string nativeAction;
    bool available = false;
    bool combined = false;
    // Option fields in display order, each with "key", "type", "label" and "default".
    std::vector<channel::Map> fields;

    // Reads a capability map. "id" and "title" are required text; the other texts default to ""
    // when absent or null; the flags are true only for the boolean true. A value of another
    // kind is a ModelTypeError.
    static FileCapability fromMap(const channel::Value& map);

    friend bool operator==(const FileCapability&, const FileCapability&) = default;
};

} // namespace sorvane::app
