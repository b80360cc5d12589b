/*
 * Runs a job once and records how it ended, then words that ending as the completion event. of()
 * catches what the job throws, so its caller sees no exception, and completionEvent() reads only
 * the fields of() set.
 */
#include "core/bridge/job_outcome.h"

#include "channel/path_value.h"
#include "core/base/conversion_failure.h"

#include <exception>

namespace sorvane {

namespace {

const char* statusName(JobOutcome::Status status)
{
    switch (status) {
    case JobOutcome::Status::completed:
        return "completed";
    case JobOutcome::Status::cancelled:
        return "cancelled";
    case JobOutcome::Status::failed:
        break;
    }
    // The return after the switch also covers a value outside the enum, which then reads as
    // failed.
    return "failed";
}

} // namespace

JobOutcome JobOutcome::of(const std::function<std::vector<std::filesystem::path>()>& job)
{
    JobOutcome outcome;
    try {
        outcome.outputs = job();
    } catch (const ConversionFailure& failure) {
        // The ConversionFailure handler comes before the general one, so a cancellation is told
        // apart from a failure.
        outcome.status = failure.isCancelled() ? Status::cancelled : Status::failed;
        outcome.error = failure.description();
    } catch (const std::exception& e) {
        outcome.status = Status::failed;
        outcome.error = failureDescription(e);
    }
    return outcome;
}

channel::Map JobOutcome::completionEvent(const std::string& id, double seconds) const
{
    channel::Map event{{"id", id}, {"status", statusName(status)}};
    channel::List paths;
    if (status == Status::completed) {
        for (const auto& output : outputs)
            paths.push_back(channel::pathValue(output.string()));
    } else {
        event["error"] = error;
    }
    // "outputs" is set even when empty, so every event carries it.
    event["outputs"] = std::move(paths);
    event["seconds"] = seconds;
    return event;
}

} // namespace sorvane
