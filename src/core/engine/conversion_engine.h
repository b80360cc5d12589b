#pragma once

#include "core/engine/engine_service.h"
#include "core/engine/job_workspace.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace sorvane {

// Runs one job of the action "universal": every catalog capability, with the option
// "capabilityID" naming it. The universal engine is built above this layer, so the engine is
// handed it (the product's engine comes from createEngineService()).
using UniversalRunner = std::function<std::vector<std::filesystem::path>(
    const std::vector<std::filesystem::path>& inputs, const std::optional<std::filesystem::path>& destination,
    const channel::Map& options, CancellationToken& token, const ProgressCallback& progress)>;

// Settings of the frame that tests may change; the defaults are the product's.
struct EngineSettings {
    // Staged results of one job may reach this many bytes together and not exceed it.
    std::uint64_t outputBudget = JobWorkspace::defaultOutputBudget;
    // Told of every result as it is placed (before the job has finished placing the others).
    std::function<void(const std::filesystem::path&)> placed;
    // The list of folders that jobs made workspaces in (RecentWorkspaceFolders), which the tray
    // application searches for stale workspaces at start; empty: no list is kept.
    std::filesystem::path recentFolders;
    // The engine that universal jobs are handed to whole; a job of that action without one is an
    // internal error.
    UniversalRunner universal;
};

// The native engine: validates a job, stages its results in a private workspace beside the
// output, places them under names that never overwrite anything and cleans up whichever way the
// job ends. Holds no state between jobs. Also answers the bridge's inspection, catalog and
// thumbnail requests.
class ConversionEngine : public EngineService {
public:
    static constexpr int minInputs = 1;
    static constexpr int maxInputs = 100;
    static constexpr std::int64_t maxMergePages = 500;
    static constexpr std::int64_t maxJobPages = 1'000;

    explicit ConversionEngine(EngineSettings settings = {});

    FileInfo inspect(const std::filesystem::path& file) override;
    std::vector<FileCapability> formats(const std::vector<FileInfo>& files) override;
    std::vector<FileCapability> tools(const std::vector<FileInfo>& files) override;

    std::vector<std::filesystem::path> run(const std::string& action, const std::vector<std::filesystem::path>& inputs,
                                           const std::optional<std::filesystem::path>& destination,
                                           const channel::Map& options, CancellationToken& token,
                                           const ProgressCallback& progress) override;

    channel::Bytes thumbnail(const std::filesystem::path& pdf, std::int64_t index, double scale) override;

private:
    EngineSettings settings_;
};

// The folder results of a job go to: the destination, or the folder of the first input, with its
// symbolic links resolved. Throws std::system_error when its attributes cannot be read and
// ConversionFailure when it is not a writable directory.
std::filesystem::path resolveOutputFolder(const std::optional<std::filesystem::path>& destination,
                                          const std::filesystem::path& firstInput);

} // namespace sorvane
