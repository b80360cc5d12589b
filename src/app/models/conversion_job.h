#pragma once

#include "app/models/job_status.h"
#include "app/models/selected_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::app {

// One unit of work of the controller's queue; its fields follow the host's job events.
struct ConversionJob {
    std::string id; // "job-" + microseconds since the epoch + "-" + the controller's counter
    std::string action;
    std::vector<SelectedFile> inputs;
    JobStatus status = JobStatus::queued;
    std::int64_t completed = 0;
    std::int64_t total = 0; // 0 while not yet known
    std::vector<std::string> outputs;
    std::optional<std::string> error;
    std::optional<double> seconds;
    // From "jobActivity" while the job runs: the input in work (from 1) among `activityItems`, its
    // name, and how far into it the work has come when the host knows.
    std::int64_t activityItem = 0;
    std::int64_t activityItems = 0;
    std::string activityName;
    std::optional<double> activityFraction;
};

} // namespace sorvane::app
