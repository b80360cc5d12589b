#pragma once

#include "channel/value.h"
#include "core/base/job_activity.h"
#include "core/engine/engine_service.h"
#include "core/engine/job_frame.h"
#include "core/engine/job_workspace.h"
#include "core/engine/native_action.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// Settings of the frame that tests may change; the defaults are the product's.
struct EngineSettings {
    // Staged results of one job may reach this many bytes together and not exceed it.
    std::uint64_t outputBudget = JobWorkspace::defaultOutputBudget;
    // Told of every result as it is placed (before the job has finished placing the others).
    std::function<void(const std::filesystem::path&)> placed;
    // The list of folders that jobs made workspaces in (RecentWorkspaceFolders), which the tray
    // application searches for stale workspaces at start; empty: no list is kept.
    std::filesystem::path recentFolders;
};

// The native engine: validates a job of a native action, stages its results in the job's
// workspace, places them under names that never overwrite anything and cleans up whichever way
// the job ends. Holds no state between jobs. Catalog jobs are not its business: the engine above
// both (JobEngine) routes them to the catalog's engine.
class ConversionEngine {
public:
    static constexpr int minInputs = 1;
    static constexpr int maxInputs = 100;
    static constexpr std::int64_t maxMergePages = 500;
    static constexpr std::int64_t maxJobPages = 1'000;

    explicit ConversionEngine(EngineSettings settings = {});

    // Runs one native job and returns the placed results in staging order. Throws
    // ConversionFailure, inspection failures and std::system_error.
    std::vector<std::filesystem::path> run(const std::string& action, const std::vector<std::filesystem::path>& inputs,
                                           const std::optional<std::filesystem::path>& destination,
                                           const channel::Map& options, CancellationToken& token,
                                           const ProgressCallback& progress, const ActivityCallback& activity = {});

    // The checks of a native job that concern its inputs, in the frame's order: their number, the
    // token, their inspection, the action, their kinds and the action's own check. Returns the
    // action's declaration.
    static const NativeAction& validate(const std::string& action, const std::vector<std::filesystem::path>& inputs,
                                        const CancellationToken& token);

    // The work of a validated native job: the budget of pages, then the action's handler, which
    // stages its results in `staging`. The caller owns the output folder and the placement; a
    // catalog route stages into its own folder of the catalog job's workspace.
    static void perform(const NativeAction& action, const std::vector<std::filesystem::path>& inputs,
                        const channel::Map& options, CancellationToken& token, const ProgressCallback& progress,
                        StagingArea& staging, const ActivityCallback& activity = {});

private:
    EngineSettings settings_;
};

} // namespace sorvane
