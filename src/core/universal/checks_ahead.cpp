/*
 * Holds result checks ahead of time. start() queues a result path, and the object's one starter
 * thread turns each queued path into a held tool run. take() later hands the verifying code a run
 * that matches, or nothing. Every path is made absolute and normalized, so start() and take()
 * compare the same form. One mutex and one condition variable guard the queue, the held runs and
 * the ending flag.
 */
#include "core/universal/checks_ahead.h"

#include "core/universal/result_checks.h"

#include <algorithm>

namespace sorvane::universal {

namespace {

namespace fs = std::filesystem;

// Each thread has its own pointer, set and restored by Use, so a nested Use brings back the outer
// object when it ends.
thread_local ChecksAhead* currentChecks = nullptr;

fs::path normal(const fs::path& path)
{
    return fs::absolute(path).lexically_normal();
}

} // namespace

ChecksAhead::ChecksAhead(fs::path workspace) : workspace_(normal(workspace)) {}

ChecksAhead::~ChecksAhead()
{
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock so the starter's wait sees it. The starter stops after its current
        // hold and leaves any queued paths unstarted.
        ending_ = true;
    }
    changed_.notify_all();
    // Joined before held_ is cleared, because the starter may still be adding a run to it.
    if (starter_.joinable())
        starter_.join();
    // Each held run, destroyed, ends its tool.
    held_.clear();
}

void ChecksAhead::start(const fs::path& file)
{
    const fs::path result = normal(file);
    // Only a result inside the workspace: its name is the engine's own and needs no link.
    const fs::path relative = result.lexically_relative(workspace_);
    // lexically_relative gives an empty path when the two paths share no root, and a path starting
    // with ".." when the file lies outside the workspace. Both cases are skipped.
    if (relative.empty() || *relative.begin() == "..")
        return;
    {
        const std::lock_guard lock(mutex_);
        // Example: with one run held and one queued, a third start is dropped, because 1 + 1
        // reaches maxHeld of 2.
        if (ending_ || held_.size() + pending_.size() >= maxHeld)
            return;
        pending_.push_back(result);
        // The starter thread is made once, on the first accepted path, and serves every later one.
        if (!starter_.joinable())
            starter_ = std::thread([this] { startEach(); });
    }
    changed_.notify_all();
}

void ChecksAhead::startEach()
{
    // The checks load while the result is made: they wait on the tool that makes it, not it on them.
    LocalToolchain::yieldToTheMainTool();
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || !pending_.empty(); });
        if (ending_)
            return;
        // The path stays in pending_ until its hold finishes, so a take() for it keeps waiting
        // instead of missing a run that is still starting.
        const fs::path result = pending_.front();
        // The lock is released around the hold so that start() and take() for other files are not
        // blocked by a tool's start-up.
        lock.unlock();
        std::optional<HeldRun> run;
        try {
            run = hold(result);
        } catch (...) {
            // Not held: verify() runs the check as usual and reports what fails there.
        }
        lock.lock();
        pending_.pop_front();
        if (run)
            held_.emplace_back(result, std::move(*run));
        // Wakes any take() that is waiting for this path to leave the queue.
        changed_.notify_all();
    }
}

std::optional<HeldRun> ChecksAhead::hold(const fs::path& result) const
{
    ToolPaths names(workspace_);
    const std::optional<ToolInvocation> check = checkRunInvocation(names(result));
    // Only a check that is a tool invocation, and whose names needed no links, is held.
    if (!check || !names.linked().empty())
        return std::nullopt;
    return LocalToolchain::hold(toolRequest(*check, names));
}

std::optional<HeldRun> ChecksAhead::take(const fs::path& file, const ToolInvocation& invocation, const ToolPaths& names)
{
    const fs::path result = normal(file);
    std::optional<HeldRun> taken;
    {
        std::unique_lock lock(mutex_);
        // Waits while this path is still queued or being held; a path that was never queued passes
        // at once.
        changed_.wait(lock, [&] { return std::find(pending_.begin(), pending_.end(), result) == pending_.end(); });
        const auto found =
            std::find_if(held_.begin(), held_.end(), [&](const auto& entry) { return entry.first == result; });
        if (found == held_.end())
            return std::nullopt;
        taken.emplace(std::move(found->second));
        held_.erase(found);
    }
    const ToolRequest wanted = toolRequest(invocation, names);
    const ToolRequest& held = taken->request();
    // If any field of the held request differs from the run verify() would make, the run is not
    // used. Returning then drops `taken`, which ends its tool.
    if (held.tool != wanted.tool || held.arguments != wanted.arguments || held.workingFolder != wanted.workingFolder ||
        held.timeout != wanted.timeout || held.environment != wanted.environment ||
        held.acceptedExitCodes != wanted.acceptedExitCodes || held.writableRoot != wanted.writableRoot ||
        held.readableOnly != wanted.readableOnly)
        return std::nullopt;
    return taken;
}

ChecksAhead* ChecksAhead::current()
{
    return currentChecks;
}

ChecksAhead::Use::Use(ChecksAhead* checks) : previous_(std::exchange(currentChecks, checks)) {}

ChecksAhead::Use::~Use()
{
    currentChecks = previous_;
}

} // namespace sorvane::universal
