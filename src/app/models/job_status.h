#pragma once

#include <string_view>

namespace sorvane::app {

// The state of one queued job. A job is busy while queued or running.
enum class JobStatus { queued, running, completed, cancelled, failed };

// The status by its name, as the jobs screen shows it.
constexpr std::string_view jobStatusName(JobStatus status)
{
    switch (status) {
    case JobStatus::queued:
        return "queued";
    case JobStatus::running:
        return "running";
    case JobStatus::completed:
        return "completed";
    case JobStatus::cancelled:
        return "cancelled";
    case JobStatus::failed:
        return "failed";
    }
    return "failed";
}

constexpr bool isBusy(JobStatus status)
{
    return status == JobStatus::queued || status == JobStatus::running;
}

} // namespace sorvane::app
