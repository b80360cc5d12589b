#pragma once

#include "channel/value.h"
#include "core/files/file_info.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {
class CancellationToken;
}

namespace sorvane::universal {

inline constexpr const char* noEngineText = "No conversion engine matches this file.";
inline constexpr const char* noTableText =
    "No consistent table was recognized. PDF → Excel requires aligned columns or clearly delimited rows.";

// The file a conversion writes in its workspace: "result." and the target ("result.tar.gz" for gz).
std::filesystem::path conversionOutput(const std::filesystem::path& workspace, const std::string& target);

// Converts one file to the target inside the workspace, by the first route of the routing table
// that fits the file's kind, its lower-cased extension and the target. Returns the results, all
// inside the workspace. Throws "No conversion engine matches this file." when no route fits, and
// the failures of the operation the route runs.
std::vector<std::filesystem::path> convert(const FileInfo& file, const std::string& target,
                                           const std::filesystem::path& workspace, const channel::Map& options,
                                           CancellationToken& token);

// The local tools the route that converts a file of this kind and lower-case source extension to
// the target needs, or nothing when no route fits.
std::optional<std::vector<std::string>> conversionTools(const std::string& kind, const std::string& source,
                                                        const std::string& target);

// Every tool some route names, for checks of the table.
std::vector<std::string> routedTools();

} // namespace sorvane::universal
