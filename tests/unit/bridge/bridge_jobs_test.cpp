/*
 * Tests the job path of the bridge. startJob first checks for a running job, then its arguments,
 * and replies null at once. The engine then runs on the worker and sends jobProgress events and
 * one jobCompleted event. The engine script shapes each run: holdRuns keeps a job going so busy
 * replies, cancel, quit and queued thumbnails can be observed, and the steps and fail options
 * decide progress and outcome. trashResults and thumbnail are covered too, along with how their
 * arguments are read.
 */
#include "bridge_fixture.h"
#include "support/fixtures.h"
#include "support/temp_folder.h"

namespace sorvane::test {
namespace {

using channel::List;
using channel::Map;
using channel::Value;

class BridgeJobs : public BridgeFixture {
protected:
    // Every test here starts after "ready", so job events are delivered.
    BridgeJobs() { call("ready"); }

    // A minimal valid startJob argument map. The options go through to the recording engine, which
    // reads "steps" and "fail" from them.
    Map job(const std::string& id, Map options = {})
    {
        return Map{{"id", id}, {"action", "pdf_png"}, {"inputs", List{"/tmp/a.pdf"}}, {"options", options}};
    }

    // Waits until at least count completion events have arrived. Returns false if the loop gives
    // up first.
    bool waitForCompleted(std::size_t count)
    {
        return loop.runUntil([&] { return eventsOfType("jobCompleted").size() >= count; });
    }
};

TEST_F(BridgeJobs, ArgumentErrors)
{
    struct Row {
        const char* name;
        Value args;
    };
    // Every malformed shape gets the same error and message. One non-text or relative entry
    // rejects the whole input list.
    const Row rows[] = {
        {"no map", Value()},
        {"missing id", Map{{"action", "pdf_png"}, {"inputs", List{"/a"}}}},
        {"id not text", Map{{"id", 1}, {"action", "pdf_png"}, {"inputs", List{"/a"}}}},
        {"missing action", Map{{"id", "j"}, {"inputs", List{"/a"}}}},
        {"inputs not list", Map{{"id", "j"}, {"action", "pdf_png"}, {"inputs", "/a"}}},
        {"empty inputs", Map{{"id", "j"}, {"action", "pdf_png"}, {"inputs", List{}}}},
        {"relative input", Map{{"id", "j"}, {"action", "pdf_png"}, {"inputs", List{"/a", "b.pdf"}}}},
        {"input not text", Map{{"id", "j"}, {"action", "pdf_png"}, {"inputs", List{"/a", 3}}}},
    };
    for (const auto& row : rows) {
        auto r = call("startJob", row.args);
        ASSERT_TRUE(r.isError()) << row.name;
        EXPECT_EQ(r.error().code, "arguments") << row.name;
        EXPECT_EQ(r.error().message, "Missing conversion inputs.") << row.name;
        EXPECT_FALSE(bridge->hasActiveJob()) << row.name;
    }
    // A failing call leaves nothing behind: a valid job is accepted right after.
    EXPECT_TRUE(call("startJob", job("ok")).value().isNull());
    // The reply itself is null; the outcome arrives later as the jobCompleted event.
    ASSERT_TRUE(waitForCompleted(1));
    EXPECT_EQ(eventsOfType("jobCompleted")[0]["status"], Value("completed"));
}

TEST_F(BridgeJobs, BusyComesBeforeArgumentChecksAndLeavesTheRunningJobAlone)
{
    // Holding runs keeps the first job active while the next calls arrive.
    engine->holdRuns = true;
    ASSERT_TRUE(call("startJob", job("first")).isSuccess());
    // Even the call with no arguments gets "busy", not "arguments", because the busy check comes
    // first.
    for (const Value& args : {Value(job("second")), Value()}) {
        auto r = call("startJob", args);
        ASSERT_TRUE(r.isError());
        EXPECT_EQ(r.error().code, "busy");
        EXPECT_EQ(r.error().message, "Finish or cancel the current job first.");
    }
    engine->holdRuns = false;
    ASSERT_TRUE(waitForCompleted(1));
    auto done = eventsOfType("jobCompleted");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]["id"], Value("first"));
    EXPECT_EQ(done[0]["status"], Value("completed"));
    // The recording engine names each output after its input plus ".out".
    EXPECT_EQ(done[0]["outputs"], Value(List{"/tmp/a.pdf.out"}));
    // A completed job's event has no error key at all, and seconds is a double.
    EXPECT_FALSE(done[0].asMap().contains("error"));
    EXPECT_TRUE(done[0]["seconds"].isDouble());
    EXPECT_FALSE(bridge->hasActiveJob());
}

TEST_F(BridgeJobs, EveryProgressCallBecomesOneEventBeforeCompletion)
{
    // steps 5 makes the engine report progress five times. Each report becomes its own event, in
    // order, and all of them come before completion.
    call("startJob", job("p", Map{{"steps", 5}}));
    ASSERT_TRUE(waitForCompleted(1));
    loop.runPending();
    std::vector<std::string> types;
    for (const auto& e : events)
        if (e["id"] == Value("p"))
            types.push_back(e["type"].asText());
    EXPECT_EQ(types, (std::vector<std::string>{"jobProgress", "jobProgress", "jobProgress", "jobProgress",
                                               "jobProgress", "jobCompleted"}));
    auto progress = eventsOfType("jobProgress");
    // Traced: the first progress event carries completed 1 of total 5, and the last carries 5.
    EXPECT_EQ(progress[0],
              Value(Map{{"version", 1}, {"type", "jobProgress"}, {"id", "p"}, {"completed", 1}, {"total", 5}}));
    EXPECT_EQ(progress[4]["completed"], Value(5));
}

TEST_F(BridgeJobs, CancelWithoutAJobDoesNothing)
{
    // With no job, cancel replies null and sends no event.
    EXPECT_TRUE(call("cancelJob").value().isNull());
    settle();
    EXPECT_TRUE(events.empty());
}

TEST_F(BridgeJobs, CancelledJobCompletesOnceWithTheCancellationText)
{
    engine->holdRuns = true;
    call("startJob", job("c", Map{{"steps", 3}}));
    // Waits until the engine is inside its run, so the cancel reaches a running job.
    ASSERT_TRUE(loop.runUntil([&] { return engine->running.load(); }));
    EXPECT_TRUE(call("cancelJob").value().isNull());
    EXPECT_TRUE(bridge->hasActiveJob()); // still running until the engine notices
    ASSERT_TRUE(waitForCompleted(1));
    settle();
    auto done = eventsOfType("jobCompleted");
    ASSERT_EQ(done.size(), 1u);
    // A cancelled job reports status "cancelled", the token's text and no outputs. No progress was
    // sent despite steps 3.
    EXPECT_EQ(done[0]["status"], Value("cancelled"));
    EXPECT_EQ(done[0]["outputs"], Value(List{}));
    EXPECT_EQ(done[0]["error"], Value("Cancelled. Your source files are unchanged."));
    EXPECT_TRUE(eventsOfType("jobProgress").empty());
}

TEST_F(BridgeJobs, FailedJobCarriesTheEngineText)
{
    // The fail option makes the engine fail with this text, which becomes the event's error as it
    // is.
    call("startJob", job("f", Map{{"fail", "This PDF is locked. Unlock it first."}}));
    ASSERT_TRUE(waitForCompleted(1));
    auto done = eventsOfType("jobCompleted")[0];
    EXPECT_EQ(done["status"], Value("failed"));
    EXPECT_EQ(done["error"], Value("This PDF is locked. Unlock it first."));
    EXPECT_EQ(done["outputs"], Value(List{}));
}

TEST_F(BridgeJobs, OptionsAndDestinationPassThrough)
{
    call("startJob", Map{{"id", "u"},
                         {"action", "universal"},
                         {"inputs", List{"/x/a.mp4", "/x/b.mp4"}},
                         {"destination", "/out"},
                         {"options", Map{{"capabilityID", "convert.mp3"}}}});
    ASSERT_TRUE(waitForCompleted(1));
    // The action name reaches the engine unchanged.
    EXPECT_EQ(engine->runs, std::vector<std::string>{"universal"});
    // The capability reaches the engine as a field of the request.
    EXPECT_EQ(engine->capabilities, std::vector<std::optional<std::string>>{"convert.mp3"});
    // Each of the two inputs yields its own output, in input order.
    EXPECT_EQ(eventsOfType("jobCompleted")[0]["outputs"], Value(List{"/x/a.mp4.out", "/x/b.mp4.out"}));
}

TEST_F(BridgeJobs, NamesThatAreNotUtf8TravelAsBytesBothWays)
{
    const std::string bad = "/x/bad\xff [1]?.pdf";
    // Paths that are not UTF-8 go over the channel as Bytes values, and text and bytes may be
    // mixed in one list.
    auto bytes = [](const std::string& path) { return Value(channel::Bytes(path.begin(), path.end())); };
    call("startJob", Map{{"id", "b"},
                         {"action", "split_pdf"},
                         {"inputs", List{bytes(bad), "/x/Relat\xC3\xB3rio.pdf"}},
                         {"destination", bytes("/out\xfe")},
                         {"options", Map{}}});
    ASSERT_TRUE(waitForCompleted(1));
    // UTF-8 paths stay text on the wire; the other comes back as the same bytes.
    EXPECT_EQ(eventsOfType("jobCompleted")[0]["outputs"],
              Value(List{bytes(bad + ".out"), "/x/Relat\xC3\xB3rio.pdf.out"}));
}

// The results of the named jobs, as they were placed, go to the trash once; what changed since is
// reported and stays.
TEST_F(BridgeJobs, TrashTakesTheNamedJobsResultsAsTheyWerePlacedOnce)
{
    TempFolder temp;
    // The second name has brackets and a byte that is not UTF-8, so its paths travel as bytes.
    const std::filesystem::path first = temp / "a.pdf", second = temp / "b [1]\xff.pdf";
    // The outputs are written before the jobs run, so each job finds its ".out" file in place. The
    // third job has none.
    writeFile(first.string() + ".out", "first");
    writeFile(second.string() + ".out", "second");
    // Each job gets one input, sent as Bytes. count is the running total of completions to wait
    // for, because events accumulate across the three jobs.
    auto start = [&](const std::string& id, const std::filesystem::path& input, std::size_t count) {
        const std::string path = input.string();
        call("startJob", Map{{"id", id},
                             {"action", "pdf_png"},
                             {"inputs", List{Value(channel::Bytes(path.begin(), path.end()))}},
                             {"options", Map{}}});
        return waitForCompleted(count);
    };
    ASSERT_TRUE(start("one", first, 1));
    ASSERT_TRUE(start("two", second, 2));
    ASSERT_TRUE(start("three", temp / "c.pdf", 3)); // its result was never placed
    // Editing the second output after its job finished makes it differ from what was placed.
    writeFile(second.string() + ".out", "changed by the user");

    // Traced: "one" moves its unchanged output (moved 1), "two" is reported under changed and
    // stays, "three" placed nothing, and "unknown" is skipped without an error.
    auto reply = call("trashResults", Map{{"ids", List{"one", "two", "three", "unknown"}}});
    ASSERT_TRUE(reply.isSuccess());
    EXPECT_EQ(reply.value()["moved"], Value(std::int64_t(1)));
    const std::string changed = second.string() + ".out";
    EXPECT_EQ(reply.value()["changed"], Value(List{Value(channel::Bytes(changed.begin(), changed.end()))}));
    EXPECT_EQ(reply.value()["failed"], Value(List{}));
    ASSERT_EQ(shell->trashed.size(), 1u);
    // Both placed outputs go to the shell in one request, each with the size recorded when it was
    // placed ("first" is 5 bytes). The edited one comes back as changed, not moved.
    ASSERT_EQ(shell->trashed[0].size(), 2u);
    EXPECT_EQ(shell->trashed[0][0].path, first.string() + ".out");
    EXPECT_EQ(shell->trashed[0][0].size, 5u);

    // Asked again, the jobs have nothing left to move.
    reply = call("trashResults", Map{{"ids", List{"one", "two"}}});
    EXPECT_EQ(reply.value()["moved"], Value(std::int64_t(0)));
    // The second request hands the shell an empty list: the first request used up both entries,
    // including the changed one.
    EXPECT_TRUE(shell->trashed.back().empty());
    // Without an "ids" list the call fails with this message.
    EXPECT_EQ(call("trashResults", Map{}).error().message, "Missing jobs.");
}

TEST_F(BridgeJobs, QuitWithoutAJobGoesAheadAtOnce)
{
    bool completed = false;
    // false means quitting need not wait. The completion is never called, even after settling.
    EXPECT_FALSE(bridge->prepareToQuit([&] { completed = true; }));
    settle();
    EXPECT_FALSE(completed);
}

TEST_F(BridgeJobs, QuitDuringAJobWaitsForItToReturn)
{
    engine->holdRuns = true;
    call("startJob", job("q", Map{{"steps", 2}}));
    ASSERT_TRUE(loop.runUntil([&] { return engine->running.load(); }));
    bool completed = false;
    bool jobDoneFirst = false;
    // true means termination waits. The running job is cancelled, as its "cancelled" status shows,
    // and the completion runs only after the job body has returned.
    EXPECT_TRUE(bridge->prepareToQuit([&] {
        completed = true;
        // The job body has returned and its completion was sent before termination goes on.
        jobDoneFirst = !bridge->hasActiveJob();
    }));
    ASSERT_TRUE(loop.runUntil([&] { return completed; }));
    EXPECT_TRUE(jobDoneFirst);
    ASSERT_TRUE(waitForCompleted(1));
    EXPECT_EQ(eventsOfType("jobCompleted")[0]["status"], Value("cancelled"));
}

TEST_F(BridgeJobs, ThumbnailArgumentsAndResults)
{
    // The cases are: no index, no path, a text index, and no map at all. Each gets the same
    // arguments error, and nothing is queued.
    for (const Value& args : {Value(Map{{"path", "/a.pdf"}}), Value(Map{{"index", 0}}),
                              Value(Map{{"path", "/a.pdf"}, {"index", "0"}}), Value()}) {
        auto r = call("thumbnail", args);
        ASSERT_TRUE(r.isError());
        EXPECT_EQ(r.error().code, "arguments");
        EXPECT_EQ(r.error().message, "Missing page.");
    }
    settle();
    EXPECT_TRUE(engine->thumbnails.empty()); // nothing was queued

    auto ok = call("thumbnail", Map{{"path", "/a.pdf"}, {"index", 2}});
    ASSERT_TRUE(ok.isSuccess());
    // A valid page replies with the engine's PNG bytes directly.
    EXPECT_EQ(ok.value(), Value(channel::Bytes{0x89, 'P', 'N', 'G'}));
    // A negative index passes the argument check, but the engine fails. The bridge turns that
    // failure into a "preview" error with a fixed message.
    auto bad = call("thumbnail", Map{{"path", "/a.pdf"}, {"index", -1}});
    ASSERT_TRUE(bad.isError());
    EXPECT_EQ(bad.error().code, "preview");
    EXPECT_EQ(bad.error().message, "This page could not be previewed.");

    // The optional device pixel ratio reaches the engine as a number; another kind reads as 1.
    call("thumbnail", Map{{"path", "/a.pdf"}, {"index", 0}, {"scale", 2}});
    call("thumbnail", Map{{"path", "/a.pdf"}, {"index", 0}, {"scale", 1.5}});
    call("thumbnail", Map{{"path", "/a.pdf"}, {"index", 0}, {"scale", "2"}});
    settle();
    // Traced: the two earlier calls had no scale and read as 1.0. Integer 2 becomes 2.0, 1.5
    // stays, and the text "2" reads as 1.0.
    EXPECT_EQ(engine->thumbnailScales, (std::vector<double>{1.0, 1.0, 2.0, 1.5, 1.0}));
}

TEST_F(BridgeJobs, ThumbnailDuringAJobIsProducedAfterIt)
{
    engine->holdRuns = true;
    call("startJob", job("t"));
    ASSERT_TRUE(loop.runUntil([&] { return engine->running.load(); }));
    std::optional<channel::MethodResult> thumb;
    ui.invokeMethod("thumbnail", Map{{"path", "/a.pdf"}, {"index", 0}},
                    [&](channel::MethodResult r) { thumb = std::move(r); });
    // Runs the loop for 50 ms with a condition that never holds, so a thumbnail that ignored the
    // held job would have time to reply.
    loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(thumb.has_value());
    engine->holdRuns = false;
    ASSERT_TRUE(loop.runUntil([&] { return thumb.has_value(); }));
    // The thumbnail waits behind the job on the worker. When it arrives, the job has already
    // completed once.
    EXPECT_EQ(eventsOfType("jobCompleted").size(), 1u);
}

} // namespace
} // namespace sorvane::test
