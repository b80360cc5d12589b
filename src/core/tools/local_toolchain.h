#pragma once

#include "core/tools/tool_locations.h" // ToolSearchOverride, for tests of find's callers
#include "core/tools/tool_request.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

class CancellationToken;
class HeldRun;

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

    // Starts the request's tool ahead of its input, confined as run() confines it, and holds it
    // once its libraries are loaded, before its main function (see HeldRun). Empty when the tool
    // cannot be held: no preload library installed, an LD_PRELOAD of the host's own, or anything
    // that would fail the run, which run() then reports in its own order. Never throws.
    static std::optional<HeldRun> hold(const ToolRequest& request);
    // The library preloaded into a held tool.
    static constexpr const char* holdLibraryName = "sorvane-held-start.so";

    // Lowers the calling thread's priority, and with it that of every tool the thread starts from
    // then on, for a thread that runs tools beside the one making a job's result (a probe of the
    // input, a check loaded ahead): those take a processor only where the main tool leaves one
    // free, and do not stretch the main tool's time. The thread keeps the lower priority.
    static void yieldToTheMainTool() noexcept;
    static constexpr int besideMainToolNice = 10;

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

// A run whose tool was started ahead and is held after its start-up (the dynamic loading of its
// libraries), so that start-up overlaps the work that makes the tool's input. Releasing it is
// run() from the start of the tool's own work: the same tool, arguments, sandbox, environment
// (the preload's variable is gone before the tool's main function runs), log and time-out, the
// time-out counted from the release. A held run that is never released is ended when destroyed,
// and leaves no process and nothing but its log in the working folder.
class HeldRun {
public:
    HeldRun(HeldRun&&) noexcept;
    HeldRun& operator=(HeldRun&&) noexcept;
    ~HeldRun();

    // Checks the token, waits for the tool to be held if it is still loading, lets it go on and
    // supervises it as run() does; returns its log or throws run()'s failures. A tool found not
    // held (it ended, or the preload did not take) is stopped and the request run by run().
    // Once only.
    std::vector<std::uint8_t> release(CancellationToken& token);

    const ToolRequest& request() const;

    struct State;

private:
    friend class LocalToolchain;
    explicit HeldRun(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace sorvane
