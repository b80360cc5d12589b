#pragma once

// runProgram: runs a program (no shell) and collects what it wrote and how it ended.
//
//     const ProgramResult run = runProgram({"qpdf", "--check", pdf.string()});
//     EXPECT_EQ(run.exit, 0) << run.err;
//     runProgram({SORVANE_EXECUTABLE, "inspect", "a.pdf"},
//                {.env = {{"HOME", folder.path().string()}}, .clearEnv = true, .folder = folder.path()});
//
// A program that cannot be started (not installed) throws, so the test fails rather than skips.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::test {

struct ProgramResult {
    int exit = -1; // the exit status, or 128 + the number of the signal that ended the program
    std::string out{};
    std::string err{};
    bool timedOut = false; // the program was killed when the time-out passed
};

struct ProgramOptions {
    std::map<std::string, std::string> env{}; // set over the test's own environment
    bool clearEnv = false;                    // the program sees only `env`
    std::optional<std::string> input{};       // standard input; none: /dev/null
    std::filesystem::path folder{};           // working folder; empty: the test's own
    std::chrono::milliseconds timeout = std::chrono::minutes(2);
    // Called whenever standard error grows, with the program's process id and all of standard
    // error so far: for example to interrupt the program once it reports some progress.
    std::function<void(pid_t, const std::string&)> onErr{};
};

// argv[0] is looked up on PATH unless it holds a slash.
ProgramResult runProgram(const std::vector<std::string>& argv, const ProgramOptions& options = {});

} // namespace sorvane::test
