#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace sorvane {

// The progress of one job on standard error: on a terminal, one line redrawn in place with a bar,
// the count of pages or files and an estimate of the time left; otherwise one plain
// "completed/total" line per report, for scripts and logs.
class ProgressPrinter {
public:
    ProgressPrinter(bool countsPages, bool terminal);

    // Called from the worker for every report.
    void report(std::int64_t completed, std::int64_t total);
    // Ends the bar's line, so that what follows starts on a line of its own.
    void finish();

private:
    std::mutex mutex_;
    const bool countsPages_;
    const bool terminal_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    bool drawn_ = false;
};

// The terminal line for a report: "[#######-------]  12/40 pages  about 8 s left", fitted to
// `columns` characters. The estimate appears once a second has passed and work remains.
std::string progressLine(std::int64_t completed, std::int64_t total, bool countsPages, double elapsedSeconds,
                         int columns);

} // namespace sorvane
