#pragma once

#include "core/engine/job_request.h"
#include "shell/cli/invocation.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// One job built from `sorvane run` arguments: the request as the engine takes it (a native
// action, or "universal" with the capability), and what its progress counts.
struct RunRequest {
    JobRequest job;
    // What the progress counts: the pages of PDF inputs for PDF actions, files otherwise.
    bool countsPages = false;
};

// Resolves the action (a native id, or a catalog capability for these files), checks that the
// inputs and the destination exist, and reads the options against the action's declared fields.
// Relative paths are taken from the current folder. Throws UsageError for an unknown action or a
// bad option, and ConversionFailure, naming the path, for a missing or unreadable file or a
// destination that is not a folder.
RunRequest buildJobRequest(const RunArguments& run, const std::vector<std::string>& paths);

} // namespace sorvane
