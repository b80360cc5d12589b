// `sorvane run` end to end: the built executable, its output streams, exit codes and Ctrl-C.

#include "engine_fixtures.h"

#include "core/platform/pdf_document.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sstream>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn so the child runs with the test's own environment.
extern char** environ;

namespace sorvane::engine_testing {
namespace {

// The child's id and the read ends of its two output pipes; finish closes both descriptors and
// reaps the child, so each Process is meant to be finished once.
struct Process {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
};

struct Finished {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Spawns the built executable as `sorvane run` followed by `arguments`, with standard output and
// standard error on separate pipes, and returns without waiting for it.
Process start(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{SORVANE_EXECUTABLE, "run"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The pointers refer into the strings of `argv`, which must outlive the spawn call; the list
    // ends with a null pointer as the spawn call requires.
    std::vector<char*> args;
    for (auto& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    // Inside the child, the read ends are closed and the write ends are copied onto descriptors 1
    // and 2.
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    Process process;
    const int error = ::posix_spawn(&process.pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The parent's write ends are closed before this check, on both paths; after that only the
    // child holds them, so a read returns 0 once the child's streams close.
    if (error != 0)
        throw std::runtime_error("cannot start sorvane");
    process.out = outPipe[0];
    process.err = errPipe[0];
    return process;
}

// Reads both streams until they close, calling `onError` with the standard error read so far.
Finished finish(Process process, const std::function<void(const std::string&)>& onError = {})
{
    Finished result;
    // Both pipes are polled together, so a child that fills one pipe while the test waits on the
    // other cannot stall.
    pollfd fds[2] = {{process.out, POLLIN, 0}, {process.err, POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        // A minute with no data, or a poll error, ends the reading; the child is still reaped
        // below.
        if (::poll(fds, 2, 60'000) <= 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            // End of file or a read error closes that stream; its descriptor becomes -1, which
            // poll skips.
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            // The callback gets all of standard error so far, so a marker split across two reads
            // is still seen.
            if (i == 1 && onError)
                onError(result.err);
        }
    }
    int status = 0;
    ::waitpid(process.pid, &status, 0);
    // A child killed by a signal reports 128 plus its number, for example 130 for SIGINT (2).
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

Finished run(const std::vector<std::string>& arguments) { return finish(start(arguments)); }

TEST(RunCommand, PrintsPlacedPathsAndProgress)
{
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / "Relatório.final.pdf", 2);
    const fs::path out = folder / "out";
    fs::create_directory(out);
    const Finished finished =
        run({"--action", "pdf_png", "--option", "quality=0.5", "--destination", out.string(), input.string()});
    EXPECT_EQ(finished.exitCode, 0) << finished.err;
    EXPECT_EQ(finished.out, (out / "Relatório.final-page-1.png").string() + "\n" +
                                (out / "Relatório.final-page-2.png").string() + "\n");
    // Progress goes to standard error as one "completed/total" line per page.
    EXPECT_EQ(finished.err, "1/2\n2/2\n"); // not a terminal: plain lines
}

TEST(RunCommand, OptionValuesAreReadAsJson)
{
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / "report.pdf", 3);
    // Page indices count from 0: [2, 0] keeps page 3 and then page 1, and -90 on page 3 is read
    // back as 270.
    const Finished finished = run({"--action", "edit_pdf", "--option", "pages=[2, 0]", "--option",
                                   "rotations={\"2\": -90}", input.string()});
    ASSERT_EQ(finished.exitCode, 0) << finished.err;
    const PdfDocument edited = *PdfDocument::open(folder / "report-edited.pdf");
    ASSERT_EQ(edited.pageCount(), 2);
    EXPECT_EQ(edited.page(0)->text(), "Page 3\n");
    EXPECT_EQ(edited.page(0)->rotation(), 270);

    // A value that is not JSON is text: a range.
    const Finished split = run({"--action", "split_pdf", "--option", "range=2-3", input.string()});
    ASSERT_EQ(split.exitCode, 0) << split.err;
    EXPECT_EQ(PdfDocument::open(folder / "report-split.pdf")->pageCount(), 2);
}

TEST(RunCommand, FailuresAndUsage)
{
    TempFolder folder;
    const fs::path a = makeNumberedPdf(folder / "a.pdf", 1);
    const fs::path b = makeNumberedPdf(folder / "b.pdf", 1);
    const Finished failed = run({"--action", "split_pdf", a.string(), b.string()});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err, "Select one PDF for this action.\n");
    EXPECT_TRUE(failed.out.empty());

    // Usage errors exit with 2, unlike the failed action above, which exits with 1.
    EXPECT_EQ(run({a.string()}).exitCode, 2);                                 // no action
    EXPECT_EQ(run({"--action", "pdf_png"}).exitCode, 2);                     // no path
    EXPECT_EQ(run({"--action", "pdf_png", "--option", "x", a.string()}).exitCode, 2); // no '='
    EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"a.pdf", "b.pdf"}));
}

TEST(RunCommand, CtrlCCancelsAndCleansUp)
{
    TempFolder folder;
    // With 400 pages the job is still running when the third progress line arrives.
    const fs::path input = makeNumberedPdf(folder / "long.pdf", 400);
    const Process process = start({"--action", "pdf_png", input.string()});
    bool signalled = false;
    const Finished finished = finish(process, [&](const std::string& err) {
        // Interrupt once a few pages have been staged.
        if (!signalled && err.find("3/400\n") != std::string::npos) {
            ::kill(process.pid, SIGINT);
            // Marks the signal as sent, so later progress lines do not send SIGINT again.
            signalled = true;
        }
    });
    ASSERT_TRUE(signalled) << finished.err;
    EXPECT_EQ(finished.exitCode, 130);
    EXPECT_TRUE(finished.out.empty());
    EXPECT_NE(finished.err.find("Cancelled. Your source files are unchanged.\n"), std::string::npos);
    EXPECT_EQ(finished.err.find("400/400"), std::string::npos);
    // Only the input is left: none of the staged pages remain.
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"long.pdf"});
}

} // namespace
} // namespace sorvane::engine_testing
