/*
 * Runs conversion jobs and page thumbnails on the bridge's serial worker, and hands each result
 * back through the main queue, where the bridge is reached only through a weak pointer. startJob
 * checks the wire arguments, stores the job id and its CancellationToken in active_, answers the
 * call at once, and then runs the engine on the worker. While the engine runs, progress and
 * activity are posted to the main thread as events. Once the engine returns, the completion step
 * clears active_, remembers the outputs as placed files and sends jobCompleted. trashResults moves
 * only those remembered files later, and prepareToQuit uses the worker's serial order to wait for
 * the running job.
 */
#include "core/bridge/bridge.h"

#include "channel/path_value.h"
#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/base/job_activity.h"
#include "core/bridge/job_outcome.h"

#include <algorithm>
#include <chrono>

namespace sorvane {

using channel::Map;
using channel::MethodReply;
using channel::Value;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The "jobActivity" event: the input the job works on, counted from 1 among its "items", its
// file name and, when known, how far into it the work has come ("fraction", 0 ... 1).
Map activityEvent(const std::string& jobId, const JobActivity& activity)
{
    Map event{
        {"id", jobId}, {"item", activity.item}, {"items", activity.items}, {"name", channel::pathValue(activity.name)}};
    // With no fraction from the tool, the key is left out rather than sent as null.
    if (activity.fraction)
        event.emplace("fraction", *activity.fraction);
    return event;
}

} // namespace

void Bridge::startJob(const Value& args, const MethodReply& reply)
{
    // One job at a time: active_ is set below and is cleared only by the completion step posted
    // back to the main thread.
    if (active_) {
        reply.error("busy", "Finish or cancel the current job first.");
        return;
    }
    auto id = channel::textArg(args, "id");
    auto action = channel::textArg(args, "action");
    auto inputList = channel::listArg(args, "inputs");
    std::vector<std::filesystem::path> inputs;
    // Every input must be an absolute path, and one bad entry rejects the whole call; for example,
    // inputs ["/a.pdf", "b.pdf"] are answered with "arguments".
    bool valid = id && action && inputList && !inputList->empty();
    if (valid) {
        for (const auto& item : *inputList) {
            auto path = channel::pathOf(item);
            if (!path || path->empty() || path->front() != '/') {
                valid = false;
                break;
            }
            inputs.emplace_back(std::move(*path));
        }
    }
    if (!valid) {
        reply.error("arguments", "Missing conversion inputs.");
        return;
    }

    // Each job gets a new token, because a cancelled token never resets.
    auto token = std::make_shared<CancellationToken>();
    active_ = std::make_pair(*id, token);
    std::optional<std::filesystem::path> destination;
    if (auto text = channel::pathArg(args, "destination"))
        destination = std::filesystem::path(*text);
    Map options = channel::mapArg(args, "options").value_or(Map{});
    // The call is answered before the work starts; the result arrives later as a jobCompleted
    // event.
    reply.success();

    EngineService* engine = services_.engine.get();
    std::weak_ptr<Bridge> weak = weak_from_this();
    MainQueue* mainQueue = &mainQueue_;
    JobRequest request = JobRequest::fromWire(*action, std::move(inputs), std::move(destination), std::move(options));
    worker_.async([engine, weak, mainQueue, jobId = *id, request = std::move(request), token] {
        // start is taken when the worker begins, so any time spent queued behind earlier worker
        // tasks is not counted in the reported seconds.
        auto start = std::chrono::steady_clock::now();
        auto toMain = [weak, mainQueue](std::function<void(Bridge&)> work) {
            mainQueue->post([weak, work = std::move(work)] {
                if (auto self = weak.lock())
                    work(*self);
            });
        };
        // progress and the activity hook capture the local toMain by reference, so they may be
        // called only while this worker body runs.
        ProgressCallback progress = [&toMain, jobId](std::int64_t completed, std::int64_t total) {
            toMain([jobId, completed, total](Bridge& self) {
                self.send(channel::bridge::event::jobProgress,
                          Map{{"id", jobId}, {"completed", completed}, {"total", total}});
            });
        };
        // Inside the non-mutable lambda the captured request is const, so the activity hook is set
        // on a copy.
        JobRequest job = request;
        job.activity = [&toMain, jobId](const JobActivity& activity) {
            toMain([jobId, event = activityEvent(jobId, activity)](Bridge& self) {
                self.send(channel::bridge::event::jobActivity, event);
            });
        };
        JobOutcome outcome = JobOutcome::of([&] { return engine->run(job, *token, progress); });
        // Outputs are recorded here, on the worker, before the completion step. Outputs that are
        // missing or not regular files are dropped and are never offered for the trash.
        std::vector<PlacedFile> placed;
        for (const auto& output : outcome.outputs)
            if (auto file = placedFile(output))
                placed.push_back(std::move(*file));
        toMain([jobId, outcome = std::move(outcome), placed = std::move(placed), start](Bridge& self) mutable {
            // Clearing active_ on the main thread is what lets the next startJob through.
            self.active_.reset();
            self.rememberPlaced(jobId, std::move(placed));
            self.send(channel::bridge::event::jobCompleted, outcome.completionEvent(jobId, secondsSince(start)));
        });
    });
}

void Bridge::cancelJob(const Value&, const MethodReply& reply)
{
    // This only sets the flag: the job stops at its next check point and still finishes through
    // the normal completion step.
    if (active_)
        active_->second->cancel();
    reply.success();
}

void Bridge::rememberPlaced(const std::string& jobId, std::vector<PlacedFile> files)
{
    // A session's finished screen lists a few jobs; older ones can no longer be asked for.
    constexpr std::size_t kept = 64;
    // A job without placed outputs takes no slot, so it never pushes out an older job.
    if (files.empty())
        return;
    // Oldest first: with 64 jobs remembered, the 65th removes the first entry.
    if (placed_.size() == kept)
        placed_.erase(placed_.begin());
    placed_.emplace_back(jobId, std::move(files));
}

void Bridge::trashResults(const Value& args, const MethodReply& reply)
{
    auto ids = channel::listArg(args, "ids");
    if (!ids) {
        reply.error("arguments", "Missing jobs.");
        return;
    }
    std::vector<PlacedFile> files;
    // Ids that are not text, or that are unknown, evicted or already trashed, are skipped without
    // an error.
    for (const Value& id : *ids) {
        if (!id.isText())
            continue;
        auto it =
            std::find_if(placed_.begin(), placed_.end(), [&](const auto& job) { return job.first == id.asText(); });
        if (it == placed_.end())
            continue;
        files.insert(files.end(), it->second.begin(), it->second.end());
        // Moved once: a second request does not touch what the user may have put there since.
        placed_.erase(it);
    }
    WorkspaceService::TrashOutcome outcome;
    try {
        outcome = services_.workspace->moveToTrash(files);
    } catch (const std::exception&) {
        // Nothing is known to be moved: every file counts as not moved, and the screen says so.
        outcome = {};
        for (const PlacedFile& file : files)
            outcome.failed.push_back(file.path);
    }
    auto list = [](const std::vector<std::filesystem::path>& paths) {
        channel::List out;
        for (const auto& path : paths)
            out.push_back(channel::pathValue(path.string()));
        return out;
    };
    reply.success(Map{
        {"moved", std::int64_t(outcome.moved)}, {"changed", list(outcome.changed)}, {"failed", list(outcome.failed)}});
}

void Bridge::thumbnail(const Value& args, const MethodReply& reply)
{
    auto path = channel::pathArg(args, "path");
    auto index = channel::intArg(args, "index");
    if (!path || !index) {
        reply.error("arguments", "Missing page.");
        return;
    }
    // Optional: the screen's device pixel ratio, so that HiDPI screens get sharp pages. A value of
    // another kind counts as absent; the engine brings it into its range.
    double scale = 1.0;
    // An integer scale such as 2 counts as 2.0; a missing key or one of another kind keeps 1.0.
    if (const channel::Value& given = args["scale"]; given.isDouble())
        scale = given.asDouble();
    else if (given.isInt())
        scale = static_cast<double>(given.asInt());
    EngineService* engine = services_.engine.get();
    std::weak_ptr<Bridge> weak = weak_from_this();
    MainQueue* mainQueue = &mainQueue_;
    // The reply is answered on the main thread after the worker renders; if the bridge is gone by
    // then, no reply is sent.
    worker_.async([engine, weak, mainQueue, file = std::filesystem::path(*path), page = *index, scale, reply] {
        std::optional<channel::Bytes> png;
        std::string error;
        try {
            png = engine->thumbnail(file, page, scale);
        } catch (const std::exception& e) {
            error = failureDescription(e);
        }
        mainQueue->post([weak, png = std::move(png), error, reply] {
            if (!weak.lock())
                return;
            if (png)
                reply.success(std::move(*png));
            else
                reply.error("preview", error);
        });
    });
}

bool Bridge::prepareToQuit(std::function<void()> completion)
{
    // With no job, the caller may quit at once, and completion is never called.
    if (!active_)
        return false;
    active_->second->cancel();
    // The worker is serial: this step runs only after the job body has returned.
    MainQueue* mainQueue = &mainQueue_;
    // The posted completion does not check the bridge, so it runs even if the bridge has been
    // destroyed in the meantime.
    worker_.async([mainQueue, completion = std::move(completion)] { mainQueue->post([completion] { completion(); }); });
    return true;
}

} // namespace sorvane
