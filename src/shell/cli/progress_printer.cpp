/*
 * Shows a job's progress on standard error, either as one line redrawn in place or as a plain
 * count line per report. progressLine builds the terminal text from the count, a time estimate
 * from timeLeft, and a bar sized to terminalColumns. ProgressPrinter::report chooses the form and
 * holds mutex_, so reports from the worker and finish from the waiting thread do not interleave.
 * finish belongs after the last report.
 */
#include "shell/cli/progress_printer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

namespace sorvane {

namespace {

int terminalColumns()
{
    winsize size{};
    // When standard error is not a terminal, or its width is reported as zero, the line is fitted
    // to 80 columns.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

std::string timeLeft(double seconds)
{
    // The time is rounded up to whole seconds. Below a minute it shows at least "1 s". Minutes are
    // rounded to the nearest, so 89 s gives 1 min and 90 s gives 2 min. Hours cut off the spare
    // seconds: 3725 s gives 1 h 2 min.
    const long long rounded = std::llround(std::ceil(seconds));
    if (rounded < 60)
        return "about " + std::to_string(std::max(rounded, 1LL)) + " s left";
    if (rounded < 3600)
        return "about " + std::to_string((rounded + 30) / 60) + " min left";
    return "about " + std::to_string(rounded / 3600) + " h " + std::to_string(rounded % 3600 / 60) + " min left";
}

} // namespace

std::string progressLine(std::int64_t completed, std::int64_t total, bool countsPages, double elapsedSeconds,
                         int columns)
{
    std::string count = std::to_string(completed) + "/" + std::to_string(total) + (countsPages ? " pages" : " files");
    // Drops the plural 's' whenever the total is 1, including for "0/1 page".
    if (total == 1)
        count.pop_back(); // "1/1 page"
    std::string estimate;
    if (completed > 0 && completed < total && elapsedSeconds >= 1.0)
        estimate =
            "  " + timeLeft(elapsedSeconds / static_cast<double>(completed) * static_cast<double>(total - completed));
    // The bar takes what is left of the line, between 10 and 30 characters; on a very narrow
    // terminal it goes.
    const int rest = columns - 1 - static_cast<int>(count.size() + estimate.size()) - 4;
    // The 4 covers the two brackets and the two spaces after them. With 80 columns and "12/40
    // pages  about 8 s left", rest is 48, so the bar is capped at 30.
    const int width = std::min(rest, 30);
    if (width < 10)
        return count + estimate;
    // Completed is clamped to the total, so an overshoot fills the bar and no more. 12 of 40 on a
    // width of 30 fills 9.
    const auto filled = total > 0 ? static_cast<int>(std::clamp<std::int64_t>(completed, 0, total) * width / total) : 0;
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(width - filled), '-') + "]  " + count + estimate;
}

ProgressPrinter::ProgressPrinter(bool countsPages, bool terminal) : countsPages_(countsPages), terminal_(terminal) {}

void ProgressPrinter::report(std::int64_t completed, std::int64_t total)
{
    std::lock_guard lock(mutex_);
    if (!terminal_) {
        std::fprintf(stderr, "%lld/%lld\n", static_cast<long long>(completed), static_cast<long long>(total));
        return;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    const std::string line = progressLine(completed, total, countsPages_, elapsed.count(), terminalColumns());
    // Back to the line's start, the new text, then clear what a longer line left behind.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressPrinter::finish()
{
    std::lock_guard lock(mutex_);
    // A newline is written only if report drew a bar line, so plain output gains no blank line and
    // a second finish writes nothing.
    if (drawn_)
        std::fputc('\n', stderr);
    drawn_ = false;
}

} // namespace sorvane
