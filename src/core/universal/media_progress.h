#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ffmpeg's machine-readable progress report ("-progress pipe:1"): blocks of key=value lines, each
// block ending with "progress=continue", the last with "progress=end". The fraction of an encode
// is the time written so far ("out_time_us") against the length the output will have.

namespace sorvane::universal {

// The arguments that make ffmpeg write its progress report to its standard output (the run's
// log) and nothing else about its progress. Global options: they go before the first input.
std::vector<std::string> progressArguments();

// Reads the report as it arrives, in pieces of any size, and tells the fraction reached.
class MediaProgress {
public:
    // `expectedSeconds`: the output's length; at or below 0 only the end is reported.
    explicit MediaProgress(double expectedSeconds) : expectedSeconds_(expectedSeconds) {}

    // Takes the next piece of the report; the fraction when a block ended in it with a new value
    // (rising, 1 at the end), otherwise nothing.
    std::optional<double> feed(std::string_view piece);

private:
    std::optional<double> line(std::string_view text);

    double expectedSeconds_;
    std::string partial_;
    double outSeconds_ = 0;
    double reported_ = -1;
};

} // namespace sorvane::universal
