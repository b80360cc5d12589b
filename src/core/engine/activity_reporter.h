#pragma once

#include "core/base/job_activity.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace sorvane {

// Reports what a job over several inputs works on, in input order, from the job's threads: the
// job's thread says which input it waits for next, and the thread that works on an input may add
// how far it has come, which is passed on only while the job waits for that input. Without a
// callback it reports nothing.
class ActivityReporter {
public:
    ActivityReporter(const ActivityCallback* callback, const std::vector<std::filesystem::path>& inputs);

    // The job now waits for input `index` (from 0); reported once per input.
    void waitingFor(std::size_t index);
    // A sink for UnitProgress on the thread that works on input `index`.
    UnitProgress::Sink sinkFor(std::size_t index);

private:
    void report(std::size_t index, std::optional<double> fraction);

    const ActivityCallback* callback_;
    std::vector<std::string> names_;
    std::mutex mutex_;
    std::size_t current_ = static_cast<std::size_t>(-1);
};

} // namespace sorvane
