#pragma once

#include "core/tools/tool_locations.h" // ToolSearchOverride, for tests of find's callers
#include "core/tools/tool_request.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

class CancellationToken;

// Finds the local command-line tools and runs one of them confined by bubblewrap: no network,
// writes only below one folder, a private temporary folder, a time-out, a cap on the diagnostic
// output and cancellation through the job's token. Stateless.
class LocalToolchain {
public:
    // The first existing executable among the tool's fixed locations; never the user's PATH.
    // "magick" reports ImageMagick 6's convert when no ImageMagick 7 is installed and that convert
    // says it is ImageMagick (asked once per program file, confined like every run).
    static std::optional<std::filesystem::path> find(const std::string& tool);

    // Runs the requested tool confined and returns its log (standard output and error interleaved).
    // Throws ConversionFailure with the texts below, or std::system_error for the operating system.
    static std::vector<std::uint8_t> run(const ToolRequest& request, CancellationToken& token);

    // Limits of a run.
    static constexpr double pollInterval = 0.04;          // seconds
    static constexpr std::uint64_t logLimit = 16'777'216; // bytes the log may reach
    static constexpr const char* temporaryFolderName = ".engine-tmp";
    static constexpr const char* sandboxTool = "bwrap";
    static constexpr const char* officeTool = "soffice";

    // The user-facing texts of a run.
    static std::string missingToolText(const std::string& tool);
    static std::string rejectedExitText(const std::string& tool, int status);
    static constexpr const char* timedOutText = "The local engine timed out. Try a smaller file or selection.";
    static constexpr const char* tooMuchOutputText = "The engine produced too much diagnostic output.";
    // Linux only: bwrap could not set up the sandbox (for example, user namespaces are not allowed),
    // so the tool never ran; its exit status would say nothing about the file.
    static std::string sandboxFailureText(const std::string& tool, const std::string& reason);
};

} // namespace sorvane
