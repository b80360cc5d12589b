// Supervision with the real bwrap: time-out, cancellation of a tool that ignores SIGTERM, exit
// codes, the log cap, the log file and temporary folder, the environment, and no process left.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "core/base/cancellation_token.h"
#include "core/base/internal_error.h"
#include "core/tools/local_toolchain.h"
#include "tool_test_support.h"

namespace sorvane {
namespace {

using Clock = std::chrono::steady_clock;

// Upper bounds on how long a stop takes carry room for a loaded machine: they tell a stop that
// works (poll, grace, kill: about a second) from one that waits for the tool, which sleeps for
// 30 s or more here.
constexpr auto loadedMachineRoom = std::chrono::seconds(4);
using test::TempFolder;
using test::text;
using test::writeTool;

// Expected failure text for the tool "fake" ending with exit 1 when that code is not accepted. It
// names the tool and the exit code.
const std::string rejectedExit1 =
    "fake could not process this file (exit 1). Check that the file is valid and the selected options fit its content.";

// Fixture with a folder for fake tools (bin_) and a working folder (work_). Each test makes bin_
// the only search folder through ToolSearchOverride.
class Supervision : public testing::Test {
protected:
    // Runs and returns the failure text; fails the test when the run succeeds.
    template <typename Run>
    static std::string failureOf(Run&& run)
    {
        // Only ConversionFailure is caught. Any other exception escapes and ends the test as an
        // error.
        try {
            run();
        } catch (const ConversionFailure& failure) {
            return failure.description();
        }
        // Reached only when the run returned normally.
        ADD_FAILURE() << "expected a failure";
        return {};
    }

    // Collects the per-run log files, which run writes into the working folder under a ".process-"
    // prefix.
    std::vector<std::filesystem::path> logFiles() const
    {
        std::vector<std::filesystem::path> logs;
        for (const auto& entry : std::filesystem::directory_iterator(work_)) {
            if (entry.path().filename().string().starts_with(".process-"))
                logs.push_back(entry.path());
        }
        return logs;
    }

    TempFolder folder_;
    std::filesystem::path bin_ = folder_.folder("bin");
    std::filesystem::path work_ = folder_.folder("work");
    CancellationToken token_;
};

// A zero time-out still ends in the timed-out failure, and it comes well within loadedMachineRoom
// rather than after the tool's 30 s sleep.
TEST_F(Supervision, ZeroTimeoutStopsAtTheFirstPoll)
{
    const auto marker = test::freshMarker();
    // exec -a renames the sleep process to tool-<marker>, which is the name processesWithMarker
    // looks for.
    writeTool(bin_, "fake", "exec -a \"tool-$1\" sleep 30\n");
    const ToolSearchOverride override({bin_});
    const auto start = Clock::now();
    EXPECT_EQ(failureOf([&] {
                  LocalToolchain::run({.tool = "fake", .arguments = {marker}, .workingFolder = work_, .timeout = 0},
                                      token_);
              }),
              "The local engine timed out. Try a smaller file or selection.");
    EXPECT_LT(Clock::now() - start, loadedMachineRoom);
    // After run has thrown, no process carrying the marker may remain.
    EXPECT_TRUE(test::processesWithMarker(marker).empty());
}

// A request with its timeout field left unset throws InternalError. work_ stays empty: no log
// file, no temporary folder, and no "ran" file from the tool.
TEST_F(Supervision, ARequestWithoutATimeoutIsOurBugAndStartsNothing)
{
    writeTool(bin_, "fake", "touch ran\n");
    const ToolSearchOverride override({bin_});
    EXPECT_THROW(LocalToolchain::run({.tool = "fake", .workingFolder = work_}, token_), InternalError);
    EXPECT_TRUE(std::filesystem::is_empty(work_));
}

// The 0.3 s time-out sets the lower bound on how long run takes. The upper bound allows for the
// stop itself plus loadedMachineRoom.
TEST_F(Supervision, TimeoutIsMeasuredFromTheLaunch)
{
    const auto marker = test::freshMarker();
    writeTool(bin_, "fake", "exec -a \"tool-$1\" sleep 30\n");
    const ToolSearchOverride override({bin_});
    const auto start = Clock::now();
    EXPECT_EQ(failureOf([&] {
                  LocalToolchain::run({.tool = "fake", .arguments = {marker}, .workingFolder = work_, .timeout = 0.3},
                                      token_);
              }),
              "The local engine timed out. Try a smaller file or selection.");
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::milliseconds(300) + loadedMachineRoom);
    EXPECT_TRUE(test::processesWithMarker(marker).empty());
}

// The shell and its background child both ignore SIGTERM, so only a forced kill ends them. The
// whole tree must be gone within a second plus room of the cancel.
TEST_F(Supervision, CancellingATreeThatIgnoresSigtermLeavesNothing)
{
    const auto marker = test::freshMarker();
    writeTool(bin_, "fake",
              "trap '' TERM\n"
              "(trap '' TERM; exec -a \"child-$1\" sleep 60) &\n"
              "echo ready > \"$2\"\n"
              "exec -a \"tool-$1\" sleep 60\n");
    const ToolSearchOverride override({bin_});
    // The tool writes this file only after starting its background child; the canceller waits for
    // it.
    const auto ready = work_ / "ready";

    Clock::time_point cancelledAt;
    std::thread canceller([&] {
        // The wait is capped at 20 s so that a tool which never starts cannot hang the test.
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(ready) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // both sleepers are running
        EXPECT_GE(test::processesWithMarker("child-" + marker).size(), 1u);
        EXPECT_GE(test::processesWithMarker("tool-" + marker).size(), 1u);
        // Taken just before cancel, so returnedAt - cancelledAt measures how long run took to
        // notice the cancel and stop the tree.
        cancelledAt = Clock::now();
        token_.cancel();
    });
    std::string failure;
    bool cancelled = false;
    try {
        LocalToolchain::run(
            {.tool = "fake", .arguments = {marker, ready.string()}, .workingFolder = work_, .timeout = 60}, token_);
    } catch (const ConversionFailure& error) {
        failure = error.description();
        // isCancelled tells a cancellation apart from other failures with a description.
        cancelled = error.isCancelled();
    }
    const auto returnedAt = Clock::now();
    // Joining first settles cancelledAt and the canceller's own expectations before they are
    // compared.
    canceller.join();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(failure, "Cancelled. Your source files are unchanged.");
    EXPECT_LT(returnedAt - cancelledAt, std::chrono::seconds(1) + loadedMachineRoom);
    EXPECT_EQ(test::processesWithMarker(marker), std::vector<std::string>{});
}

TEST_F(Supervision, CancelledTokenNeverStartsTheTool)
{
    writeTool(bin_, "fake", "echo ran > ran.txt\n");
    const ToolSearchOverride override({bin_});
    token_.cancel();
    try {
        LocalToolchain::run({.tool = "fake", .workingFolder = work_, .timeout = 30}, token_);
        FAIL() << "expected the cancelled failure";
    } catch (const ConversionFailure& failure) {
        EXPECT_TRUE(failure.isCancelled());
    }
    EXPECT_FALSE(std::filesystem::exists(work_ / "ran.txt"));
}

// The tool exits at once after starting a 60 s background sleeper. run still returns its output,
// and the daemon must be gone when run returns.
TEST_F(Supervision, BackgroundProcessesEndWithTheTool)
{
    const auto marker = test::freshMarker();
    writeTool(bin_, "fake", "(exec -a \"daemon-$1\" sleep 60) &\necho started\n");
    const ToolSearchOverride override({bin_});
    EXPECT_EQ(text(LocalToolchain::run({.tool = "fake", .arguments = {marker}, .workingFolder = work_, .timeout = 30},
                                       token_)),
              "started\n");
    EXPECT_EQ(test::processesWithMarker(marker), std::vector<std::string>{});
}

// With {0, 1} accepted, exit 1 succeeds, and the returned log holds stdout and stderr in the order
// they were written. Leaving acceptedExitCodes out, or passing an empty set, rejects exit 1 with
// the same text.
TEST_F(Supervision, AcceptedExitCodes)
{
    writeTool(bin_, "fake", "echo out\necho err >&2\necho out2\nexit 1\n");
    const ToolSearchOverride override({bin_});
    EXPECT_EQ(text(LocalToolchain::run(
                  {.tool = "fake", .workingFolder = work_, .timeout = 30, .acceptedExitCodes = {0, 1}}, token_)),
              "out\nerr\nout2\n");
    EXPECT_EQ(failureOf([&] { LocalToolchain::run({.tool = "fake", .workingFolder = work_, .timeout = 30}, token_); }),
              rejectedExit1);
    EXPECT_EQ(failureOf([&] {
                  LocalToolchain::run({.tool = "fake", .workingFolder = work_, .timeout = 30, .acceptedExitCodes = {}},
                                      token_);
              }),
              rejectedExit1);
}

// Listing accepted codes replaces the default, so even exit 0 fails when only 3 is listed.
TEST_F(Supervision, ExitCodeZeroNotAcceptedFails)
{
    writeTool(bin_, "fake", "exit 0\n");
    const ToolSearchOverride override({bin_});
    EXPECT_EQ(failureOf([&] {
                  LocalToolchain::run({.tool = "fake", .workingFolder = work_, .timeout = 30, .acceptedExitCodes = {3}},
                                      token_);
              }),
              "fake could not process this file (exit 0). Check that the file is valid and the selected options fit "
              "its content.");
}

// yes prints without end. run stops it at the cap and leaves exactly one log no larger than
// logLimit, with the process gone.
TEST_F(Supervision, ChattyToolIsStoppedAtTheLogCap)
{
    const auto marker = test::freshMarker();
    writeTool(bin_, "fake", "exec -a \"yes-$1\" yes 'diagnostic output that never ends'\n");
    const ToolSearchOverride override({bin_});
    EXPECT_EQ(failureOf([&] {
                  LocalToolchain::run({.tool = "fake", .arguments = {marker}, .workingFolder = work_, .timeout = 60},
                                      token_);
              }),
              "The engine produced too much diagnostic output.");
    const auto logs = logFiles();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_LE(std::filesystem::file_size(logs.front()), LocalToolchain::logLimit);
    EXPECT_TRUE(test::processesWithMarker(marker).empty());
}

// The cap is inclusive: a log of exactly logLimit bytes comes back whole, and one byte more fails
// as too much output.
TEST_F(Supervision, LogOfExactlySixteenMebibytesIsReturned)
{
    writeTool(bin_, "fake", "head -c \"$1\" /dev/zero\n");
    const ToolSearchOverride override({bin_});
    const auto log = LocalToolchain::run({.tool = "fake",
                                          .arguments = {std::to_string(LocalToolchain::logLimit)},
                                          .workingFolder = work_,
                                          .timeout = 60},
                                         token_);
    EXPECT_EQ(log.size(), LocalToolchain::logLimit);
    EXPECT_EQ(failureOf([&] {
                  LocalToolchain::run({.tool = "fake",
                                       .arguments = {std::to_string(LocalToolchain::logLimit + 1)},
                                       .workingFolder = work_,
                                       .timeout = 60},
                                      token_);
              }),
              "The engine produced too much diagnostic output.");
}

TEST_F(Supervision, LogFileAndTemporaryFolder)
{
    writeTool(bin_, "fake", "echo logged\n");
    const ToolSearchOverride override({bin_});
    LocalToolchain::run({.tool = "fake", .workingFolder = work_, .timeout = 30}, token_);
    const auto logs = logFiles();
    ASSERT_EQ(logs.size(), 1u);
    // Expected log name: ".process-", then an uppercase version-4 UUID, then ".log".
    static const std::regex name(
        R"(\.process-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\.log)");
    EXPECT_TRUE(std::regex_match(logs.front().filename().string(), name)) << logs.front();
    // The log may be read and written only by its owner, and .engine-tmp is open only to its
    // owner.
    EXPECT_EQ(test::permissionsOf(logs.front()), 0600u);
    EXPECT_EQ(test::readText(logs.front()), "logged\n");
    EXPECT_EQ(test::permissionsOf(work_ / ".engine-tmp"), 0700u);

    // A second run gets its own log and reuses the temporary folder.
    std::filesystem::permissions(work_ / ".engine-tmp", std::filesystem::perms::owner_all);
    // A file left in .engine-tmp survives the next run, which shows the folder is reused rather
    // than made afresh.
    test::writeFile(work_ / ".engine-tmp" / "kept", "");
    LocalToolchain::run({.tool = "fake", .workingFolder = work_, .timeout = 30}, token_);
    EXPECT_EQ(logFiles().size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(work_ / ".engine-tmp" / "kept"));
}

// TMPDIR, MAGICK_TEMPORARY_PATH and XDG_CACHE_HOME must all point at work_/.engine-tmp, even
// though the host's TMPDIR is /var/tmp. Other host variables and the request's own variables pass
// through. mktemp must then create its file inside the temporary folder.
TEST_F(Supervision, TemporaryFolderVariablesPointIntoTheWorkingDirectory)
{
    writeTool(bin_, "fake",
              "echo \"TMPDIR=$TMPDIR\"\n"
              "echo \"MAGICK_TEMPORARY_PATH=$MAGICK_TEMPORARY_PATH\"\n"
              "echo \"XDG_CACHE_HOME=$XDG_CACHE_HOME\"\n"
              "echo \"HOST=$SORVANE_TOOLS_HOST_PROBE\"\n"
              "echo \"CALLER=$SORVANE_TOOLS_CALLER_PROBE\"\n"
              "file=$(mktemp) && echo \"MKTEMP=$file\"\n");
    const ToolSearchOverride override({bin_});
    const test::ScopedEnvironment userTmp("TMPDIR", "/var/tmp");
    const test::ScopedEnvironment host("SORVANE_TOOLS_HOST_PROBE", "from host");
    const auto temporary = (work_ / ".engine-tmp").string();

    const auto log = text(LocalToolchain::run({.tool = "fake",
                                               .workingFolder = work_,
                                               .timeout = 30,
                                               .environment = {{"SORVANE_TOOLS_CALLER_PROBE", "from caller"}}},
                                              token_));
    EXPECT_NE(log.find("TMPDIR=" + temporary + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("MAGICK_TEMPORARY_PATH=" + temporary + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("XDG_CACHE_HOME=" + temporary + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("HOST=from host\n"), std::string::npos) << log;
    EXPECT_NE(log.find("CALLER=from caller\n"), std::string::npos) << log;
    EXPECT_NE(log.find("MKTEMP=" + temporary + "/"), std::string::npos) << log;

    // A TMPDIR given in the request wins over the default one, but MAGICK_TEMPORARY_PATH still
    // points at .engine-tmp.
    const auto overridden = text(LocalToolchain::run(
        {.tool = "fake", .workingFolder = work_, .timeout = 30, .environment = {{"TMPDIR", work_.string()}}}, token_));
    EXPECT_NE(overridden.find("TMPDIR=" + work_.string() + "\n"), std::string::npos) << overridden;
    EXPECT_NE(overridden.find("MAGICK_TEMPORARY_PATH=" + temporary + "\n"), std::string::npos) << overridden;
}

// read meets end of input at once, so the tool never gets the runner's standard input.
TEST_F(Supervision, ToolReadsNothingFromTheRunnersInput)
{
    writeTool(bin_, "fake", "if read -r line; then echo \"READ:$line\"; else echo EOF; fi\n");
    const ToolSearchOverride override({bin_});
    EXPECT_EQ(text(LocalToolchain::run({.tool = "fake", .workingFolder = work_, .timeout = 30}, token_)), "EOF\n");
}

// Each argument must reach the tool as one word, unchanged: no command substitution, word
// splitting, quote handling or glob expansion. Non-ASCII and empty arguments must survive too, and
// "pwned" must never be created.
TEST_F(Supervision, ArgumentsAreNeverParsedByAShell)
{
    writeTool(bin_, "fake", "for a in \"$@\"; do echo \"[$a]\"; done\n");
    const ToolSearchOverride override({bin_});
    const std::vector<std::string> arguments = {"$(touch pwned)", "a b", "';rm -rf /'", "*", "Relatório.final.pdf", ""};
    EXPECT_EQ(text(LocalToolchain::run({.tool = "fake", .arguments = arguments, .workingFolder = work_, .timeout = 30},
                                       token_)),
              "[$(touch pwned)]\n[a b]\n[';rm -rf /']\n[*]\n[Relatório.final.pdf]\n[]\n");
    EXPECT_FALSE(std::filesystem::exists(work_ / "pwned"));
}

// The fake shell sends SIGKILL to itself, so the failure text reports the sandbox's exit status
// rather than the shell's own.
TEST_F(Supervision, SignalledToolReportsTheSandboxExitStatus)
{
    writeTool(bin_, "fake", "kill -KILL $$\n");
    const ToolSearchOverride override({bin_});
    // bwrap reports a tool ended by a signal as 128 + the signal number.
    EXPECT_EQ(failureOf([&] { LocalToolchain::run({.tool = "fake", .workingFolder = work_, .timeout = 30}, token_); }),
              "fake could not process this file (exit 137). Check that the file is valid and the selected options "
              "fit its content.");
}

} // namespace
} // namespace sorvane
