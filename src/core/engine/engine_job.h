#pragma once

#include "channel/value.h"
#include "core/base/cancellation_token.h"
#include "core/engine/engine_service.h"
#include "core/engine/job_workspace.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvane {

// What one native action works with once the frame has validated the job: its inputs and
// options, the token, the workspace to stage into, and the progress count.
struct EngineJob {
    const std::string& action;
    const std::vector<std::filesystem::path>& inputs;
    const channel::Map& options;
    CancellationToken& token;
    const ProgressCallback& progress;
    JobWorkspace& workspace;
    std::int64_t total = 0;
    std::int64_t completed = 0;

    void advance(std::int64_t by = 1)
    {
        completed += by;
        if (progress)
            progress(completed, total);
    }
};

// The file name of an input without its extension ("Relatório.final" for Relatório.final.pdf).
inline std::string stemOf(const std::filesystem::path& input) { return input.stem().string(); }

} // namespace sorvane
