#pragma once

#include "channel/value.h"
#include "shell/invocation.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// One job as the engine takes it, built from `sorvane run` arguments.
struct JobRequest {
    std::string action; // a native action id, or "universal" with options["capabilityID"]
    std::vector<std::filesystem::path> inputs;
    std::optional<std::filesystem::path> destination;
    channel::Map options;
    // What the progress counts: the pages of PDF inputs for PDF actions, files otherwise.
    bool countsPages = false;
};

// Resolves the action (a native id, or a catalog capability for these files), checks that the
// inputs and the destination exist, and reads the options against the action's declared fields.
// Relative paths are taken from the current folder. Throws UsageError for an unknown action or a
// bad option, and ConversionFailure, naming the path, for a missing or unreadable file or a
// destination that is not a folder.
JobRequest buildJobRequest(const RunArguments& run, const std::vector<std::string>& paths);

} // namespace sorvane
