#include "core/bridge/bridge.h"

#include "channel/path_value.h"
#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/bridge/job_outcome.h"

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

} // namespace

void Bridge::startJob(const Value& args, const MethodReply& reply)
{
    if (active_) {
        reply.error("busy", "Finish or cancel the current job first.");
        return;
    }
    auto id = channel::textArg(args, "id");
    auto action = channel::textArg(args, "action");
    auto inputList = channel::listArg(args, "inputs");
    std::vector<std::filesystem::path> inputs;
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

    auto token = std::make_shared<CancellationToken>();
    active_ = std::make_pair(*id, token);
    std::optional<std::filesystem::path> destination;
    if (auto text = channel::pathArg(args, "destination"))
        destination = std::filesystem::path(*text);
    Map options = channel::mapArg(args, "options").value_or(Map{});
    reply.success();

    EngineService* engine = services_.engine.get();
    std::weak_ptr<Bridge> weak = weak_from_this();
    MainQueue* mainQueue = &mainQueue_;
    JobRequest request = JobRequest::fromWire(*action, std::move(inputs), std::move(destination), std::move(options));
    worker_.async([engine, weak, mainQueue, jobId = *id, request = std::move(request), token] {
        auto start = std::chrono::steady_clock::now();
        auto toMain = [weak, mainQueue](std::function<void(Bridge&)> work) {
            mainQueue->post([weak, work = std::move(work)] {
                if (auto self = weak.lock())
                    work(*self);
            });
        };
        ProgressCallback progress = [&toMain, jobId](std::int64_t completed, std::int64_t total) {
            toMain([jobId, completed, total](Bridge& self) {
                self.send(channel::bridge::event::jobProgress,
                          Map{{"id", jobId}, {"completed", completed}, {"total", total}});
            });
        };
        JobOutcome outcome = JobOutcome::of([&] { return engine->run(request, *token, progress); });
        toMain([jobId, outcome = std::move(outcome), start](Bridge& self) {
            self.active_.reset();
            self.send(channel::bridge::event::jobCompleted, outcome.completionEvent(jobId, secondsSince(start)));
        });
    });
}

void Bridge::cancelJob(const Value&, const MethodReply& reply)
{
    if (active_)
        active_->second->cancel();
    reply.success();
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
    if (const channel::Value& given = args["scale"]; given.isDouble())
        scale = given.asDouble();
    else if (given.isInt())
        scale = static_cast<double>(given.asInt());
    EngineService* engine = services_.engine.get();
    std::weak_ptr<Bridge> weak = weak_from_this();
    MainQueue* mainQueue = &mainQueue_;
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
    if (!active_)
        return false;
    active_->second->cancel();
    // The worker is serial: this step runs only after the job body has returned.
    MainQueue* mainQueue = &mainQueue_;
    worker_.async([mainQueue, completion = std::move(completion)] { mainQueue->post([completion] { completion(); }); });
    return true;
}

} // namespace sorvane
