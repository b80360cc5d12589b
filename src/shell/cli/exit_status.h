#pragma once

namespace sorvane {

// The exit statuses of every subcommand.
namespace exit_status {
inline constexpr int done = 0;
inline constexpr int failed = 1;
inline constexpr int usage = 2;
// 128 + the signal that cancelled the job, as shells report a process ended by that signal.
inline constexpr int interrupted = 130; // SIGINT, Ctrl-C
inline constexpr int terminated = 143;  // SIGTERM
} // namespace exit_status

} // namespace sorvane
