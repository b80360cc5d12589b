#pragma once

#include "channel/value.h"
#include "core/files/file_info.h"
#include "core/universal/media_invocations.h" // mediaPrefix

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {
class CancellationToken;
}

// Audio and video work with ffmpeg (and the collage with ImageMagick's montage), run by the tool
// runner inside the workspace the operation is given.

namespace sorvane::universal {

// Writes one result to `output`: a conversion to `target` when `tool` is empty, else one of the
// media tools. The input is probed first, or while an encode whose command line does not depend on
// the probe's answer already runs; either way the probe's failure comes before the checks of its
// answer, and every option check runs before ffmpeg does.
void media(const FileInfo& file, const std::string& target, const std::optional<std::string>& tool,
           const std::filesystem::path& output, const channel::Map& options, const std::filesystem::path& workspace,
           CancellationToken& token);

// A media tool on one file: "result-<tool>.<extension>" in the workspace (the extension its row
// gives: png, mp4 or m4a), or the segments of split.
std::vector<std::filesystem::path> mediaTool(const FileInfo& file, const std::string& toolID,
                                             const std::string& extension, const std::filesystem::path& workspace,
                                             const channel::Map& options, CancellationToken& token);

// The segments of the input in "segments" in the workspace, sorted by name.
std::vector<std::filesystem::path> split(const FileInfo& file, const std::filesystem::path& workspace,
                                         const channel::Map& options, CancellationToken& token);

// The operations on all inputs together: create_pdf, collage and join.
std::vector<std::filesystem::path> combined(const std::vector<FileInfo>& files, const std::string& toolID,
                                            const std::filesystem::path& workspace, const channel::Map& options,
                                            CancellationToken& token);
std::vector<std::filesystem::path> collage(const std::vector<FileInfo>& files, const std::filesystem::path& workspace,
                                           CancellationToken& token);
std::vector<std::filesystem::path> join(const std::vector<FileInfo>& files, const std::filesystem::path& workspace,
                                        CancellationToken& token);

} // namespace sorvane::universal
