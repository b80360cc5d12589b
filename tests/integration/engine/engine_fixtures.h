#pragma once

// Fixtures for the engine tests, made on the fly: temporary folders, PDFs written by mutool from
// small page descriptions, images encoded with the image service, locked PDFs from qpdf.

#include "channel/value.h"
#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/engine/conversion_engine.h"
#include "support/fixture_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvane::engine_testing {

namespace fs = std::filesystem;

using test::TempFolder;

struct PageSpec {
    double width = 200;
    double height = 200;
    int rotate = 0;
    std::vector<std::string> lines; // 12-point Helvetica, top down
};

inline PageSpec textPage(std::vector<std::string> lines)
{
    PageSpec page;
    page.lines = std::move(lines);
    return page;
}

inline PageSpec sizedPage(double width, double height, int rotate = 0)
{
    PageSpec page;
    page.width = width;
    page.height = height;
    page.rotate = rotate;
    return page;
}

// A PDF with one page per page description, written by mutool; throws when the tool is missing or fails.
fs::path makePdf(const fs::path& path, const std::vector<PageSpec>& pages);
// A PDF of `count` pages reading "Page 1", "Page 2", ...
fs::path makeNumberedPdf(const fs::path& path, int count);
// A copy of `source` encrypted with a user password (qpdf).
fs::path makeLockedPdf(const fs::path& source, const fs::path& path);

// An image of one colour (bands 1-4, each sample `value`, alpha `alpha` when present); PNG or
// JPEG by extension.
fs::path makeImage(const fs::path& path, int width, int height, int bands = 3, std::uint8_t value = 128,
                   std::uint8_t alpha = 255);
// A JPEG whose EXIF orientation tag says its stored pixels are to be turned (6: a quarter turn
// clockwise).
fs::path makeOrientedJpeg(const fs::path& path, int width, int height, int orientation);

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readBytes(const fs::path& path);
std::string readText(const fs::path& path);

using test::runTool;

// The names in a folder, sorted.
std::vector<std::string> folderNames(const fs::path& folder);
// True when no ".sorvane-" workspace is left in the folder.
bool noWorkspaceLeft(const fs::path& folder);

// One engine run with its progress reports and the failure it ended with, if any.
struct RunOutcome {
    std::vector<fs::path> outputs;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    std::optional<std::string> failure; // the text the user would see
    bool cancelled = false;
};

RunOutcome runEngine(const std::string& action, const std::vector<fs::path>& inputs,
                     const channel::Map& options = {}, const std::optional<fs::path>& destination = std::nullopt,
                     EngineSettings settings = {}, CancellationToken* token = nullptr);

std::vector<std::string> fileNames(const std::vector<fs::path>& paths);

} // namespace sorvane::engine_testing
