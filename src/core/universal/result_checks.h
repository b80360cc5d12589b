#pragma once

#include "core/universal/tool_invocation.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>

namespace sorvane {
class CancellationToken;
}

namespace sorvane::universal {

inline constexpr double probeTimeout = 30;
inline constexpr double checkTimeout = 120;
inline constexpr const char* noStreamText = "No valid stream was found in the result.";

// ffprobe's JSON description of the format and streams of one file.
ToolInvocation probeInvocation(const std::filesystem::path& file);

// What ffprobe says about a media file, parsed: an object, or an empty object when ffprobe printed
// another JSON value. A parse error is passed on, as are the tool runner's failures.
nlohmann::json probe(const std::filesystem::path& file, const std::filesystem::path& workspace,
                     CancellationToken& token);

// The tool that checks a result of this extension (zip containers with unzip, images with
// ImageMagick, archives with 7-Zip), or nothing when the extension is checked without a tool or
// not at all.
std::optional<ToolInvocation> checkInvocation(const std::filesystem::path& file);

// The tool run by which verify() checks a result of this extension: the probe of a media file,
// else checkInvocation's tool; nothing when the check needs no tool.
std::optional<ToolInvocation> checkRunInvocation(const std::filesystem::path& file);

// Checks that a result reads back in the format its extension names: PDFs open under the engine's
// rules, media files have at least one stream, JSON parses, RTF reads with the engine's own RTF
// reader, the others pass their tool's check;
// other extensions are not checked. A check the job started ahead (ChecksAhead) is released here
// instead of started. Throws that check's failure.
void verify(const std::filesystem::path& file, const std::filesystem::path& workspace, CancellationToken& token);

} // namespace sorvane::universal
