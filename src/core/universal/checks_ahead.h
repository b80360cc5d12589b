#pragma once

#include "core/tools/local_toolchain.h"
#include "core/universal/tool_invocation.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace sorvane::universal {

// A job's result checks started before their results exist. A check that is a tool run (the probe
// of a media result) is started while the result is made and held after the tool's start-up
// (LocalToolchain::hold); verify() releases it once the result is final, so the tool's start-up
// overlaps the work instead of following it. The check is the same run in every other respect.
// One per job, owned by the job's thread and reached by the job's units through current(); held
// checks that are never released (a failed or cancelled job) end with it.
//
// The held tools are started by a thread of this object's own, which lives as long as it does:
// bwrap is told to die with the thread that started it, and a unit's thread may end before the
// job releases the check.
class ChecksAhead {
public:
    // At most this many checks are held at once; a job of many inputs checks the rest as usual.
    static constexpr std::size_t maxHeld = 2;

    // Checks of results in `workspace`, the job workspace in which verify() runs them.
    explicit ChecksAhead(std::filesystem::path workspace);
    ChecksAhead(const ChecksAhead&) = delete;
    ChecksAhead& operator=(const ChecksAhead&) = delete;
    ~ChecksAhead();

    // Has the check verify() will make of `file`, a result not yet written, started, when that
    // check is a tool run that can be held. Returns at once.
    void start(const std::filesystem::path& file);

    // The held check of `file` when it is the run `invocation` with these names; empty otherwise
    // (a held run that does not match is ended). Waits for a start of it still under way.
    std::optional<HeldRun> take(const std::filesystem::path& file, const ToolInvocation& invocation,
                                const ToolPaths& names);

    // The job's checks for work on this thread, or nullptr.
    static ChecksAhead* current();

    // Makes `checks` current on this thread while alive.
    class Use {
    public:
        explicit Use(ChecksAhead* checks);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        ChecksAhead* previous_;
    };

private:
    void startEach();
    std::optional<HeldRun> hold(const std::filesystem::path& result) const;

    std::filesystem::path workspace_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::filesystem::path> pending_;
    std::vector<std::pair<std::filesystem::path, HeldRun>> held_;
    bool ending_ = false;
    std::thread starter_;
};

} // namespace sorvane::universal
