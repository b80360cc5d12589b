#pragma once

// Fixtures of the universal engine's tests: one job run with what it reported, folder listings,
// and small generated inputs.

#include "channel/value.h"
#include "core/base/cancellation_token.h"
#include "core/universal/job_engine.h"
#include "core/universal/universal_engine.h"
#include "support/fixtures.h"
#include "support/temp_folder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvane::universal_testing {

namespace fs = std::filesystem;
using test::folderNames;
using test::readText;
using test::TempFolder;
using test::writeFile;

// Runs a program that makes a fixture; throws with what it printed unless it exits 0, so that a
// missing tool fails the test.
void runTool(const std::vector<std::string>& argv);

// One job and how it ended.
struct JobOutcome {
    std::vector<fs::path> outputs;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    std::optional<std::string> failure; // the text the user would see
    bool cancelled = false;
};

struct Job {
    std::vector<fs::path> inputs;
    channel::Map options;
    std::optional<fs::path> destination;
    UniversalSettings settings;
    // Called with every progress report, with the job's token (tests cancel from here).
    std::function<void(std::int64_t, std::int64_t, CancellationToken&)> onProgress;
};

JobOutcome runJob(const Job& job);
// A job of one capability with no other options.
JobOutcome runCapability(const std::string& capabilityID, const std::vector<fs::path>& inputs,
                         const std::optional<fs::path>& destination = std::nullopt);

std::vector<std::string> fileNames(const std::vector<fs::path>& paths);
bool noWorkspaceLeft(const fs::path& folder);

// The entry names of an archive as 7-Zip lists them, sorted.
std::vector<std::string> archiveEntries(const fs::path& archive);

} // namespace sorvane::universal_testing
