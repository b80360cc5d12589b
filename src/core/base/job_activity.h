#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sorvane {

// What a running job is working on: the input that its progress waits for, counted from 1 among
// the job's inputs, its file name and, when the tool working on it says so, how far into it the
// work has come. Reported in input order, and only while an input is in work.
struct JobActivity {
    std::int64_t item = 0;
    std::int64_t items = 0;
    std::string name{};
    std::optional<double> fraction{}; // 0 ... 1
};

// May be called from any of the job's threads; whoever receives it serialises it.
using ActivityCallback = std::function<void(const JobActivity&)>;

// How far the unit of work that runs on this thread has come (a tool encoding one input), for
// the engine that opened the scope around the unit on that thread. A unit run outside a scope
// reports nowhere, so the operations that report need not know who listens.
class UnitProgress {
public:
    using Sink = std::function<void(double fraction)>;

    explicit UnitProgress(Sink sink);
    ~UnitProgress();
    UnitProgress(const UnitProgress&) = delete;
    UnitProgress& operator=(const UnitProgress&) = delete;

    // Whether a scope listens on this thread.
    static bool listening();
    // Hands a fraction (clamped to 0 ... 1) to this thread's scope, if any.
    static void report(double fraction);

private:
    Sink sink_;
    UnitProgress* outer_;
};

} // namespace sorvane
