#include "core/base/first_page_marker.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <unistd.h>

namespace sorvane {

void markFirstPageStarted() noexcept
{
    static const bool enabled = std::getenv(firstPageMarkerVariable) != nullptr;
    static std::atomic<bool> marked = false;
    if (!enabled || marked.exchange(true))
        return;
    timespec cpu{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const double milliseconds = static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6;
    char line[64];
    const int length = std::snprintf(line, sizeof line, "first page started: cpu-ms=%.2f\n", milliseconds);
    // One write, unbuffered, so that the line leaves the process the moment the page starts.
    if (length > 0) {
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, static_cast<std::size_t>(length));
    }
}

} // namespace sorvane
