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
};

} // namespace sorvane::app
