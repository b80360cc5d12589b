/*
 * Turns ffmpeg's progress report into rising fractions. feed gathers the pieces into whole lines
 * and keeps any unfinished tail for the next piece. line remembers the last out_time_us and turns
 * each progress line into a fraction above the last one reported.
 */
#include "core/universal/media_progress.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace sorvane::universal {

std::vector<std::string> progressArguments()
{
    return {"-nostats", "-progress", "pipe:1"};
}

std::optional<double> MediaProgress::feed(std::string_view piece)
{
    partial_.append(piece);
    std::optional<double> latest;
    std::size_t start = 0;
    // Only complete lines are read: from "out_time_us=5000000\nprogress=con" the first line is
    // read, and "progress=con" waits in partial_ for its rest.
    for (std::size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n', start)) {
        if (auto fraction = line(std::string_view(partial_).substr(start, end - start)))
            latest = fraction;
        start = end + 1;
    }
    partial_.erase(0, start);
    return latest;
}

std::optional<double> MediaProgress::line(std::string_view text)
{
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    const std::string_view key = text.substr(0, equals);
    const std::string_view value = text.substr(equals + 1);
    if (key == "out_time_us") {
        std::int64_t microseconds = 0;
        // "N/A" before the first frame leaves the time as it was.
        if (std::from_chars(value.data(), value.data() + value.size(), microseconds).ec == std::errc{} &&
            microseconds >= 0)
            outSeconds_ = static_cast<double>(microseconds) / 1e6;
        return std::nullopt;
    }
    if (key != "progress")
        return std::nullopt;
    double fraction = 1;
    if (value != "end") {
        // With no known length, only "progress=end" gives a fraction, and that fraction is 1.
        if (expectedSeconds_ <= 0)
            return std::nullopt;
        // Never 1 before the end: the last frames and the container's index are still to come.
        fraction = std::min(outSeconds_ / expectedSeconds_, 0.99);
    }
    // reported_ starts at -1, so the first fraction, even 0, is reported, but a repeated or lower
    // one is not. For example, out_time 5 s of 10 s expected gives 0.5.
    if (fraction <= reported_)
        return std::nullopt;
    reported_ = fraction;
    return fraction;
}

} // namespace sorvane::universal
