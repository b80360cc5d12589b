#pragma once

#include "core/universal/tool_invocation.h"

#include <filesystem>
#include <string>

namespace sorvane {
class CancellationToken;
}

namespace sorvane::universal {

inline constexpr double archiveTimeout = 120;

// The commands of the archive conversion, declared as data.
ToolInvocation listingInvocation(const std::filesystem::path& archive);
ToolInvocation extractionInvocation(const std::filesystem::path& archive, const std::filesystem::path& payload);
// Packs the payload folder's contents (paths relative to it) into a ZIP file. The command runs in
// the workspace, not in the payload: the tool runner keeps its log and temporary folder in the
// working folder, and they must not end up in the archive.
ToolInvocation zipInvocation(const std::filesystem::path& output, const std::filesystem::path& payload,
                             const std::filesystem::path& workspace);
// Packs the payload folder's contents into a tar file, gzip-compressed for the target gz.
ToolInvocation tarInvocation(const std::string& target, const std::filesystem::path& output,
                             const std::filesystem::path& payload);

// Converts an archive to the target (zip, tar, or gz for a gzip-compressed tar) at `output`: lists
// it and refuses unsafe listings, extracts it into "payload" in the workspace, refuses links and
// oversized contents on disk, unpacks a tar found inside a gzip file (in "tar-contents"), and packs
// the files anew. Throws the listing and contents texts, the tool runner's failures and
// std::system_error.
void archive(const std::filesystem::path& input, const std::string& target, const std::filesystem::path& output,
             const std::filesystem::path& workspace, CancellationToken& token);

} // namespace sorvane::universal
