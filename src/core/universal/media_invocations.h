#pragma once

#include "channel/value.h"
#include "core/universal/tool_invocation.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The ffmpeg and montage command lines of the media operations, built from a file's probed
// streams and the job's options. Pure: nothing runs here, so every argument list can be checked
// directly. Option and content checks throw ConversionFailure before any command exists.

namespace sorvane::universal {

// What the media operations read from probe's description of a file.
struct MediaFacts {
    bool hasAudio = false;
    // The first video stream's size, each only when it is an integer.
    std::optional<std::int64_t> videoWidth;
    std::optional<std::int64_t> videoHeight;
    // The container's length in seconds, when it states one above 0.
    std::optional<double> duration{};
};

MediaFacts mediaFacts(const nlohmann::json& description);

// An input as ffmpeg must be given it to read it as a file name: with the "file:" protocol, so
// that a colon in it never names another protocol.
std::string ffmpegInput(const std::filesystem::path& input);

// The common start of every single-input ffmpeg command.
std::vector<std::string> mediaPrefix(const std::filesystem::path& input);

// One single-input media command: a conversion to `target` (no tool) or one of the media tools.
struct MediaRequest {
    std::filesystem::path input;
    std::string target;
    std::optional<std::string> tool;
    std::filesystem::path output;
};

// The quality option of every media operation (0.8 by default, 0.1 ... 1.0).
double mediaQuality(const channel::Map& options);

// The ffmpeg command of `media`: the quality check first, then the gif, snapshot and visualize
// cases, else the general path with its tool arguments and the encoder of the target.
ToolInvocation mediaInvocation(const MediaRequest& request, const MediaFacts& facts, const channel::Map& options);

// Splits into segments of the option "seconds" (30 by default) named result-part-001.mp4, ...,
// counted from 1 as people count the parts.
ToolInvocation splitInvocation(const std::filesystem::path& input, const std::filesystem::path& segmentsFolder,
                               const channel::Map& options);

// The frame every joined clip is scaled and padded into: the first video's size, at most
// 1920 x 1080 and even, or 1280 x 720 where it has no integer size.
struct FrameSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};
FrameSize joinFrame(const MediaFacts& firstVideo);

// Re-encodes one clip of a join into the frame, with a silent stereo track when it has no audio.
ToolInvocation joinClipInvocation(const std::filesystem::path& input, const std::filesystem::path& clip,
                                  FrameSize frame, bool hasAudio);
// The concat demuxer's list: one "file '<name>'" line per clip name.
std::string joinList(const std::vector<std::string>& clipNames);
// Concatenates the clips of the list without re-encoding.
ToolInvocation concatInvocation(const std::filesystem::path& list, const std::filesystem::path& output);

// Lays out normalised images on a white sheet, ceil(sqrt(n)) columns.
ToolInvocation collageInvocation(const std::vector<std::filesystem::path>& images, const std::filesystem::path& output);

inline constexpr double mediaTimeout = 600;
inline constexpr double stillTimeout = 120;
inline constexpr std::size_t maxCollageImages = 25;

} // namespace sorvane::universal
