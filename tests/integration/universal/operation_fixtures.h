#pragma once

// Fixtures of the universal engine's integration tests: audio and video made by ffmpeg's lavfi
// sources, images with text drawn by ImageMagick, what ffprobe and the image library say about a
// result, and the outcome of an operation as its failure text.

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/files/file_info.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sorvane::operations_testing {

namespace fs = std::filesystem;

struct ClipShape {
    int width = 320;
    int height = 240;
    double seconds = 2;
    int rate = 10;
    bool audio = true;
};

// An H.264 video of ffmpeg's test pattern, with a 440 Hz AAC tone when `audio`.
fs::path makeClip(const fs::path& path, const ClipShape& shape = {});
// A mono 1 kHz tone as WAV.
fs::path makeTone(const fs::path& path, double seconds);
// A white PNG with `text` drawn in black, large enough to be recognised.
fs::path makeTextImage(const fs::path& path, const std::string& text);

FileInfo fileOf(const fs::path& path, const std::string& kind);

// ffprobe's description of a file (format and streams), run directly.
nlohmann::json probed(const fs::path& file);
// The codec types of a probed file's streams in order ("video", "audio").
std::vector<std::string> streamTypes(const fs::path& file);
double durationOf(const fs::path& file);
double videoDurationOf(const fs::path& file);

// How many tools the tool runner started in a workspace: each run leaves one log file there.
int toolRuns(const fs::path& workspace);

// The failure text an operation ends with, or "no failure".
std::string failureOf(const std::function<void()>& operation);

// One pixel of an image file decoded upright: its samples (RGB or RGBA).
std::vector<int> pixelAt(const fs::path& image, int x, int y);
struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};
Size imageSize(const fs::path& image);

} // namespace sorvane::operations_testing
