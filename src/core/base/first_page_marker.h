#pragma once

namespace sorvane {

// The environment variable that turns the first-page mark on. Benchmarks set it to time how soon
// a job starts working on its first page.
inline constexpr const char* firstPageMarkerVariable = "SORVANE_MARK_FIRST_PAGE";

// Called where a job starts on a page (rendering it, reading its text). When the environment
// variable above is set, the first call in the process writes one line to standard error,
// "first page started: cpu-ms=N", N being the CPU time the process has used so far; every other
// call, and every call without the variable, does nothing. Thread-safe.
void markFirstPageStarted() noexcept;

} // namespace sorvane
