// Held runs with the real bwrap and the real preload library: the tool starts before its input
// exists and does its work only when released, as a plain run would (environment, log, time-out);
// one never released, or released under a cancelled token, leaves no process and never works.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "core/base/cancellation_token.h"
#include "core/tools/local_toolchain.h"
#include "support/named_rows.h"
#include "support/run_program.h"
#include "tool_test_support.h"

namespace sorvane {
namespace {

using test::TempFolder;
using test::text;
using test::writeTool;

class HeldRuns : public testing::Test {
protected:
    std::size_t logCount() const
    {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(work_))
            count += entry.path().filename().string().starts_with(".process-") ? 1 : 0;
        return count;
    }

    // Waits until the held tool has been started (bwrap's two processes carry the marker from the
    // start; the tool's own command line appears once bwrap has started it).
    static void awaitTool(const std::string& marker)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (test::processesWithMarker(marker).size() < 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    TempFolder folder_;
    std::filesystem::path bin_ = folder_.folder("bin");
    std::filesystem::path work_ = folder_.folder("work");
    CancellationToken token_;
};

// ffprobe is started before the file it reads exists; released once the file is written, it
// describes it, and the run it made is the held one (a tool that had not waited would have failed
// on the missing file and been run afresh, with a second log).
TEST_F(HeldRuns, ToolStartedBeforeItsInputReadsItWhenReleased)
{
    std::optional<HeldRun> held =
        LocalToolchain::hold({.tool = "ffprobe",
                              .arguments = {"-v", "error", "-show_streams", "-of", "json", "file:later.wav"},
                              .workingFolder = work_,
                              .timeout = 30});
    ASSERT_TRUE(held);
    const test::ProgramResult made = test::runProgram(
        {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=0.2", (work_ / "later.wav").string()});
    ASSERT_EQ(made.exit, 0) << made.err;
    const std::string description = text(held->release(token_));
    EXPECT_NE(description.find("\"codec_type\": \"audio\""), std::string::npos) << description;
    EXPECT_EQ(logCount(), 1u);
}

// The tool sees what a plain run's tool sees: the preload's variable is gone before it starts, and
// no folder of the build tree that holds the library shows in its view (a shell keeps OLDPWD only
// when that folder exists there, as it does after a `cd` out of the build tree).
TEST_F(HeldRuns, ToolSeesThePlainRunsEnvironment)
{
    const test::ScopedEnvironment oldpwd("OLDPWD",
                                         std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    writeTool(bin_, "fake", "env | LC_ALL=C sort\n");
    const ToolSearchOverride override({bin_});
    const ToolRequest request{.tool = "fake", .workingFolder = work_, .timeout = 30};
    std::optional<HeldRun> held = LocalToolchain::hold(request);
    ASSERT_TRUE(held);
    const std::string heldEnvironment = text(held->release(token_));
    EXPECT_EQ(heldEnvironment, text(LocalToolchain::run(request, token_)));
    EXPECT_EQ(heldEnvironment.find("LD_PRELOAD"), std::string::npos) << heldEnvironment;
}

// A thread that yields to the main tool starts its tools at the lower priority; the job's own
// thread, and the main tool it starts, keep theirs.
TEST_F(HeldRuns, ToolsStartedBesideTheMainToolYieldTheProcessors)
{
    writeTool(bin_, "niceness", "nice\n");
    const ToolSearchOverride override({bin_});
    const ToolRequest request{.tool = "niceness", .workingFolder = work_, .timeout = 30};
    const int own = std::stoi(text(LocalToolchain::run(request, token_)));
    int beside = -100;
    std::thread([&] {
        LocalToolchain::yieldToTheMainTool();
        CancellationToken token;
        beside = std::stoi(text(LocalToolchain::run(request, token)));
    }).join();
    EXPECT_EQ(beside, std::max(own, LocalToolchain::besideMainToolNice));
    EXPECT_EQ(std::stoi(text(LocalToolchain::run(request, token_))), own);
}

// The time-out counts from the release: a held tool may wait longer than it, and once let go it
// is stopped when it runs over.
TEST_F(HeldRuns, TimeOutCountsFromTheRelease)
{
    const auto marker = test::freshMarker();
    writeTool(bin_, "fake", "[ \"$1\" = quick ] && echo done && exit 0\nexec -a \"tool-$2\" sleep 30\n");
    const ToolSearchOverride override({bin_});
    std::optional<HeldRun> quick =
        LocalToolchain::hold({.tool = "fake", .arguments = {"quick", marker}, .workingFolder = work_, .timeout = 0.3});
    std::optional<HeldRun> slow =
        LocalToolchain::hold({.tool = "fake", .arguments = {"slow", marker}, .workingFolder = work_, .timeout = 0.3});
    ASSERT_TRUE(quick && slow);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(text(quick->release(token_)), "done\n");
    try {
        slow->release(token_);
        ADD_FAILURE() << "the slow tool was not stopped";
    } catch (const ConversionFailure& failure) {
        EXPECT_EQ(failure.description(), LocalToolchain::timedOutText);
    }
    EXPECT_EQ(test::processesWithMarker(marker), std::vector<std::string>{});
}

struct EndRow {
    const char* name;
    bool awaitHeld;    // the tool had loaded and waited before the end came
    bool releaseAfter; // released under a cancelled token, else destroyed unreleased
    friend void PrintTo(const EndRow& row, std::ostream* out) { *out << row.name; }
};

class HeldRunEnds : public HeldRuns, public testing::WithParamInterface<EndRow> {};

// However a held run ends without being let go, the tool never does its work and no process of
// it is left once the call returns.
TEST_P(HeldRunEnds, LeaveNoProcessAndNeverWork)
{
    const EndRow& row = GetParam();
    const auto marker = test::freshMarker();
    writeTool(bin_, "fake", "touch worked\nexec -a \"tool-$1\" sleep 30\n");
    const ToolSearchOverride override({bin_});
    std::optional<HeldRun> held =
        LocalToolchain::hold({.tool = "fake", .arguments = {marker}, .workingFolder = work_, .timeout = 30});
    ASSERT_TRUE(held);
    if (row.awaitHeld) {
        awaitTool(marker);
        ASSERT_EQ(test::processesWithMarker(marker).size(), 3u) << "bwrap, its init and the held tool";
    }
    if (row.releaseAfter) {
        token_.cancel();
        EXPECT_THROW(held->release(token_), ConversionFailure);
    }
    held.reset();
    EXPECT_EQ(test::processesWithMarker(marker), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(work_ / "worked"));
}

INSTANTIATE_TEST_SUITE_P(Rows, HeldRunEnds,
                         testing::Values(EndRow{"destroyed_while_loading", false, false},
                                         EndRow{"destroyed_while_held", true, false},
                                         EndRow{"released_when_cancelled", true, true}),
                         test::RowName());

} // namespace
} // namespace sorvane
