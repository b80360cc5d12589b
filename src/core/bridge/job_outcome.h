#pragma once

#include "channel/value.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sorvane {

// How one job ended. Built in one place from whatever the job returned or threw, so that the job
// service (which sends it as "jobCompleted") and the command line (which prints it and exits with
// its status) tell a cancelled job from a failed one, and word a failure, the same way.
struct JobOutcome {
    // Crosses the channel by name.
    enum class Status { completed, cancelled, failed };

    Status status = Status::completed;
    // The placed results of a completed job.
    std::vector<std::filesystem::path> outputs;
    // The text shown to the user when the job was cancelled or failed.
    std::string error;

    // Runs the job and records how it ended: its results; ConversionFailure, cancelled or with its
    // message; or any other exception, with the text failureDescription() gives it.
    static JobOutcome of(const std::function<std::vector<std::filesystem::path>()>& job);

    // The "jobCompleted" payload: "id", "status", "outputs" (empty unless completed), "error"
    // (unless completed) and "seconds".
    channel::Map completionEvent(const std::string& id, double seconds) const;
};

} // namespace sorvane
