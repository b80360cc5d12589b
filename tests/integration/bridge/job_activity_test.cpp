// Jobs over many files through the bridge, the real channel and the product's engine: the file in
// work and the count reported in input order, results placed in input order although the inputs
// are worked on in parallel, a cancel between files that leaves nothing behind, and an encode
// whose progress rises to the end as ffmpeg reports it.

#include "core/universal/job_engine.h"
#include "integration/universal/operation_fixtures.h"
#include "support/fixtures.h"
#include "support/temp_folder.h"
#include "unit/bridge/bridge_fixture.h"

#include "channel/path_value.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using channel::List;
using channel::Map;
using channel::Value;

// Names people's folders hold, in the order of the job's inputs.
const std::vector<std::string> awkwardStems{"[1] Relatório", "what?",       "star*",  "100% done",
                                            "-lead",         "line\nbreak", "caf\xE9"};

class JobActivityTest : public BridgeFixture {
protected:
    JobActivityTest()
    {
        replaceBridge(std::make_unique<JobEngine>());
        call("ready");
    }

    List pathsOf(const std::vector<fs::path>& files)
    {
        List out;
        for (const auto& file : files)
            out.push_back(channel::pathValue(file.string()));
        return out;
    }

    Value finished(std::chrono::seconds limit = std::chrono::seconds(120))
    {
        EXPECT_TRUE(loop.runUntil([&] { return !eventsOfType("jobCompleted").empty(); }, limit));
        auto done = eventsOfType("jobCompleted");
        return done.empty() ? Value() : done.front();
    }

    // The job's events after the handshake's: "jobActivity", "jobProgress", "jobCompleted".
    std::vector<Value> jobEvents()
    {
        std::vector<Value> out;
        for (const auto& event : events)
            if (event["type"] == Value("jobActivity") || event["type"] == Value("jobProgress") ||
                event["type"] == Value("jobCompleted"))
                out.push_back(event);
        return out;
    }

    static std::string nameOf(const Value& event) { return channel::pathOf(event["name"]).value_or("<none>"); }

    TempFolder folder;
};

TEST_F(JobActivityTest, ImagesAreReportedFileByFileAndPlacedInInputOrder)
{
    std::vector<fs::path> inputs;
    for (const auto& stem : awkwardStems)
        inputs.push_back(makeImage(folder / (stem + ".jpg"), 640, 480));
    ASSERT_TRUE(call("startJob", Map{{"id", "photos"},
                                     {"action", "resize"},
                                     {"inputs", pathsOf(inputs)},
                                     {"options", Map{{"maxDimension", 200}}}})
                    .isSuccess());
    const Value done = finished();
    ASSERT_EQ(done["status"], Value("completed")) << done["error"].asText();

    // Each file is named before it is counted, in input order: the file in work, then the count.
    const auto n = static_cast<std::int64_t>(inputs.size());
    const std::vector<Value> reported = jobEvents();
    ASSERT_EQ(reported.size(), inputs.size() * 2 + 1);
    for (std::int64_t i = 0; i < n; ++i) {
        const Value& activity = reported[static_cast<std::size_t>(2 * i)];
        const Value& progress = reported[static_cast<std::size_t>(2 * i + 1)];
        ASSERT_EQ(activity["type"], Value("jobActivity"));
        EXPECT_EQ(activity["item"], Value(i + 1));
        EXPECT_EQ(activity["items"], Value(n));
        EXPECT_EQ(nameOf(activity), inputs[static_cast<std::size_t>(i)].filename().string());
        EXPECT_TRUE(activity["fraction"].isNull());
        ASSERT_EQ(progress["type"], Value("jobProgress"));
        EXPECT_EQ(progress["completed"], Value(i + 1));
        EXPECT_EQ(progress["total"], Value(n));
    }
    const auto& outputs = done["outputs"].asList();
    ASSERT_EQ(outputs.size(), inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const fs::path placed = channel::pathOf(outputs[i]).value_or("");
        EXPECT_EQ(placed, folder / (awkwardStems[i] + ".png"));
        EXPECT_EQ(operations_testing::imageSize(placed), (operations_testing::Size{200, 150})) << placed;
    }
}

TEST_F(JobActivityTest, CancellingBetweenFilesLeavesOnlyTheSources)
{
    std::vector<fs::path> inputs;
    for (int i = 0; i < 40; ++i)
        inputs.push_back(makeImage(folder / ("[" + std::to_string(i) + "] photo?.jpg"), 2400, 1600));
    const std::vector<std::string> before = folderNames(folder.path());
    ASSERT_TRUE(
        call("startJob", Map{{"id", "many"}, {"action", "image_png"}, {"inputs", pathsOf(inputs)}}).isSuccess());
    ASSERT_TRUE(loop.runUntil([&] { return !eventsOfType("jobProgress").empty(); }, std::chrono::seconds(120)));
    call("cancelJob");
    const Value done = finished();
    EXPECT_EQ(done["status"], Value("cancelled"));
    EXPECT_EQ(done["error"], Value("Cancelled. Your source files are unchanged."));
    EXPECT_TRUE(done["outputs"].asList().empty());
    EXPECT_LT(eventsOfType("jobProgress").size(), inputs.size());
    // Nothing half-written and no workspace: the folder holds what it held.
    EXPECT_EQ(folderNames(folder.path()), before);
}

TEST_F(JobActivityTest, CatalogClipsArePlacedInInputOrder)
{
    std::vector<fs::path> inputs;
    for (const char* stem : {"[a] b", "what?", "100%", "-lead", "star*"})
        inputs.push_back(operations_testing::makeTone(folder / (std::string(stem) + ".wav"), 1.5));
    ASSERT_TRUE(call("startJob", Map{{"id", "clips"},
                                     {"action", "universal"},
                                     {"inputs", pathsOf(inputs)},
                                     {"options", Map{{"capabilityID", "convert.mp3"}}}})
                    .isSuccess());
    const Value done = finished();
    ASSERT_EQ(done["status"], Value("completed")) << done["error"].asText();
    const auto& outputs = done["outputs"].asList();
    ASSERT_EQ(outputs.size(), inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        fs::path expected = inputs[i];
        expected.replace_extension(".mp3");
        EXPECT_EQ(outputs[i], Value(expected.string()));
        EXPECT_NEAR(operations_testing::durationOf(expected), 1.5, 0.1);
    }
    // The count rises by one per file in input order, and the file the job waits for is named
    // before it is counted.
    std::int64_t counted = 0;
    std::int64_t waitedFor = 0;
    for (const Value& event : jobEvents()) {
        if (event["type"] == Value("jobProgress")) {
            EXPECT_EQ(event["completed"], Value(++counted));
            EXPECT_EQ(waitedFor, counted);
        } else if (event["type"] == Value("jobActivity")) {
            EXPECT_GE(event["item"].asInt(), waitedFor);
            waitedFor = event["item"].asInt();
            EXPECT_EQ(nameOf(event), inputs[static_cast<std::size_t>(waitedFor - 1)].filename().string());
        }
    }
    EXPECT_EQ(counted, static_cast<std::int64_t>(inputs.size()));
    EXPECT_EQ(folderNames(folder.path()).size(), inputs.size() * 2);
}

TEST_F(JobActivityTest, AnEncodeReportsItsFractionRisingToTheEnd)
{
    const fs::path clip = operations_testing::makeClip(
        folder / "-clip [1] 100%.mp4", {.width = 640, .height = 480, .seconds = 30, .rate = 25, .audio = true});
    ASSERT_TRUE(call("startJob", Map{{"id", "encode"},
                                     {"action", "universal"},
                                     {"inputs", List{clip.string()}},
                                     {"options", Map{{"capabilityID", "tool.speed"}, {"speed", 1.25}}}})
                    .isSuccess());
    const Value done = finished(std::chrono::seconds(300));
    ASSERT_EQ(done["status"], Value("completed")) << done["error"].asText();

    std::vector<double> fractions;
    bool counted = false;
    for (const Value& event : jobEvents()) {
        if (event["type"] == Value("jobProgress"))
            counted = true;
        if (event["type"] != Value("jobActivity"))
            continue;
        EXPECT_FALSE(counted) << "the file was reported in work after it was counted";
        EXPECT_EQ(event["item"], Value(1));
        EXPECT_EQ(event["items"], Value(1));
        EXPECT_EQ(nameOf(event), clip.filename().string());
        if (event["fraction"].isDouble())
            fractions.push_back(event["fraction"].asDouble());
    }
    // Reports while the encode runs, rising, measured against the output's length (the clip's
    // shortened by the speed), and 1 when ffmpeg says it has ended.
    ASSERT_GE(fractions.size(), 3u);
    for (std::size_t i = 1; i < fractions.size(); ++i)
        EXPECT_GT(fractions[i], fractions[i - 1]);
    EXPECT_GE(fractions.front(), 0.0);
    EXPECT_LT(fractions[fractions.size() - 2], 1.0);
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(counted);
}

} // namespace
} // namespace sorvane::test
