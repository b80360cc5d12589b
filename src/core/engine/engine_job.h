#pragma once

#include "channel/value.h"
#include "core/base/cancellation_token.h"
#include "core/base/job_activity.h"
#include "core/engine/engine_service.h"
#include "core/engine/job_workspace.h"
#include "core/engine/native_action.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvane {

// What one native action works with once the frame has validated the job: its declaration, its
// inputs and options, the token, the workspace to stage into, and the progress count.
struct EngineJob {
    const NativeAction& action;
    const std::vector<std::filesystem::path>& inputs;
    const channel::Map& options;
    CancellationToken& token;
    const ProgressCallback& progress;
    StagingArea& workspace;
    // Told which input the job works on; may be absent or empty.
    const ActivityCallback* activity = nullptr;
    std::int64_t total = 0;
    std::int64_t completed = 0;

    void advance(std::int64_t by = 1)
    {
        completed += by;
        if (progress)
            progress(completed, total);
    }

    // The job's value of one of the options its action declares, or the declared default when the
    // value is absent or of another kind. Reading an option that the action does not declare, or
    // as another kind, is an internal error.
    std::string text(std::string_view key) const;
    double number(std::string_view key) const;
    std::int64_t integer(std::string_view key) const;
    bool boolean(std::string_view key) const;
    // Absent when the value is absent or not a list of integers: every page then.
    std::optional<std::vector<std::int64_t>> pageList(std::string_view key) const;
    // Empty when the value is absent or not a map of integers.
    std::vector<std::pair<std::string, std::int64_t>> pageRotations(std::string_view key) const;

private:
    const OptionField& declared(std::string_view key, OptionKind kind) const;
};

// The file name of an input without its extension ("Relatório.final" for Relatório.final.pdf).
inline std::string stemOf(const std::filesystem::path& input)
{
    return input.stem().string();
}

} // namespace sorvane
