#pragma once

// Running the engine in the engine tests: one run with its progress and failure, and a check that
// no workspace was left behind. Fixture files come from the test-support library.

#include "channel/value.h"
#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/engine/conversion_engine.h"
#include "support/fixtures.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvane::test {

namespace fs = std::filesystem;

// A one-page PDF whose text layer reads `codePoints`: Helvetica draws the letters A, B, C, ... and
// the font's ToUnicode map gives each the code point at its position.
fs::path makePdfWithTextLayer(const fs::path& path, const std::vector<char32_t>& codePoints);

// True when no ".sorvane-" workspace is left in the folder.
bool noWorkspaceLeft(const fs::path& folder);

// One engine run with its progress reports and the failure it ended with, if any.
struct RunOutcome {
    std::vector<fs::path> outputs;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    std::optional<std::string> failure; // the text the user would see
    bool cancelled = false;
};

RunOutcome runEngine(const std::string& action, const std::vector<fs::path>& inputs, const channel::Map& options = {},
                     const std::optional<fs::path>& destination = std::nullopt, EngineSettings settings = {},
                     CancellationToken* token = nullptr);

std::vector<std::string> fileNames(const std::vector<fs::path>& paths);

} // namespace sorvane::test
