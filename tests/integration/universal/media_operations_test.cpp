/*
 * Integration tests that run the media, tool and combined operations against real ffmpeg and
 * ffprobe on small generated clips, a tone and a picture. A suite-wide folder holds those inputs
 * while each test gets a fresh workspace and cancellation token. Results are checked by probing
 * their streams and durations, decoding their pixels, reading the failure text the operation
 * throws, and counting the process logs left in the workspace to tell how many tools ran.
 */
#include "core/base/conversion_failure.h"
#include "core/tools/local_toolchain.h"
#include "core/tools/tool_locations.h"
#include "core/universal/media_operations.h"
#include "core/universal/result_placement.h"
#include "core/universal/tool_operations.h"
#include "operation_fixtures.h"
#include "support/fixtures.h"
#include "support/named_rows.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace sorvane::universal {
namespace {

using namespace operations_testing;
using test::TempFolder;

// The generated media every test reads; made once, never written by the operations.
class MediaOperations : public testing::Test {
protected:
    // Runs once for the whole suite, so the ffmpeg encodes happen a single time; the folder lives
    // on the heap because a static TempFolder member would need to exist before gtest starts.
    static void SetUpTestSuite()
    {
        media_ = new TempFolder();
        makeClip(*media_ / "clip.mp4");
        // One second of 160x120 video with no audio stream, the input for every case that depends
        // on a missing sound track.
        makeClip(*media_ / "silent.mp4", {.width = 160, .height = 120, .seconds = 1, .audio = false});
        makeTone(*media_ / "tone.wav", 4);
        test::makeImage(*media_ / "red.png", 40, 30, 3, 200);
    }
    // The folder is deleted here only, after every test has run, so no test may remove or rename
    // these inputs.
    static void TearDownTestSuite() { delete media_; }

    static FileInfo clip() { return fileOf(*media_ / "clip.mp4", "video"); }
    static FileInfo silent() { return fileOf(*media_ / "silent.mp4", "video"); }
    static FileInfo tone() { return fileOf(*media_ / "tone.wav", "audio"); }
    static FileInfo picture() { return fileOf(*media_ / "red.png", "image"); }

    // Fresh for each test, so result names such as result.mp3 never collide between tests.
    TempFolder workspace;
    CancellationToken token;

private:
    static TempFolder* media_;
};

// Stays null outside SetUpTestSuite and TearDownTestSuite; the accessor methods are only valid
// while the suite runs.
TempFolder* MediaOperations::media_ = nullptr;

TEST_F(MediaOperations, VideoWithoutAudioConvertsToVideoButNotToMp3)
{
    // The mp3 request must fail on the missing audio stream and leave nothing behind, while the
    // same file still converts to mp4 with its single video stream.
    EXPECT_EQ(
        failureOf([&] { media(silent(), "mp3", std::nullopt, workspace / "result.mp3", {}, workspace.path(), token); }),
        "This media file has no audio track to export.");
    EXPECT_FALSE(fs::exists(workspace / "result.mp3"));
    media(silent(), "mp4", std::nullopt, workspace / "result.mp4", {}, workspace.path(), token);
    EXPECT_EQ(streamTypes(workspace / "result.mp4"), std::vector<std::string>{"video"});
}

TEST_F(MediaOperations, VideoBecomesMp3AndGif)
{
    media(clip(), "mp3", std::nullopt, workspace / "result.mp3", {}, workspace.path(), token);
    auto mp3 = probed(workspace / "result.mp3");
    ASSERT_EQ(mp3["streams"].size(), 1u);
    EXPECT_EQ(mp3["streams"][0]["codec_name"], "mp3");

    media(clip(), "gif", std::nullopt, workspace / "result.gif", {}, workspace.path(), token);
    // The clip is 320x240, as the snapshot and join tests show, so scaling to 720 wide keeps the
    // 4:3 shape and gives a height of 540.
    EXPECT_EQ(imageSize(workspace / "result.gif"), (Size{720, 540})); // scaled to 720 wide
}

// A conversion probes its input while the encode already runs. The probe's answer still decides:
// a command line it changes is encoded again, and its failure is the one reported.
TEST_F(MediaOperations, SpeedOfASilentVideoIsEncodedAgainWithoutTheSoundFilter)
{
    // The one-second silent clip has no sound for the speed filter to change, so only a video
    // stream may come out.
    auto faster = tool(silent(), "speed", workspace.path(), {{"speed", 2}}, token);
    EXPECT_EQ(streamTypes(faster.front()), std::vector<std::string>{"video"});
    EXPECT_NEAR(videoDurationOf(faster.front()), 0.5, 0.25); // half of the one-second clip
}

TEST_F(MediaOperations, ADamagedInputFailsWithTheProbesTextAndLeavesNoResult)
{
    // The explicit length of 30 makes the string constructor keep the leading zero bytes, which a
    // copy from a C string would stop at. The file name begins with a dash and holds brackets and
    // a percent sign.
    const fs::path broken = test::writeFile(workspace / "-[broken] 100%.mp4", std::string("\0\0\0\x18"
                                                                                          "ftypisom"
                                                                                          "not a movie at all",
                                                                                          30));
    // The text comes from ffprobe's exit code 1, not from ffmpeg, since the probe's failure is the
    // one reported.
    EXPECT_EQ(failureOf([&] {
                  media(fileOf(broken, "video"), "mp3", std::nullopt, workspace / "result.mp3", {}, workspace.path(),
                        token);
              }),
              LocalToolchain::rejectedExitText("ffprobe", 1));
    EXPECT_FALSE(fs::exists(workspace / "result.mp3"));
}

// Whether a process of `program` runs whose command line mentions `needle`.
bool running(const std::string& program, const std::string& needle)
{
    // Each process directory has a cmdline file whose arguments are separated by zero bytes;
    // entries that are not processes, or processes that end meanwhile, read as empty and never
    // match.
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream file(entry.path() / "cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Matches only a program started as /usr/bin/<program> whose first argument ends exactly
        // there, and whose arguments contain the needle anywhere.
        if (line.starts_with("/usr/bin/" + program + std::string(1, '\0')) && line.find(needle) != std::string::npos)
            return true;
    }
    return false;
}

// The result is a pipe nobody reads, so ffmpeg waits at its output for ever once the probe has
// answered; only the job's cancellation, passed on to the encode, ends it.
TEST_F(MediaOperations, CancellingStopsTheEncodeThatRunsBesideTheProbe)
{
    const fs::path input = makeTone(workspace / "tone beside the probe.wav", 1);
    // Opening a FIFO for writing blocks until a reader opens it, and none ever does.
    ASSERT_EQ(::mkfifo((workspace / "result.mp3").c_str(), 0600), 0);
    std::thread canceller([this] {
        const std::string needle = "tone beside the probe.wav";
        // Waits until ffmpeg runs on this input and ffprobe no longer does, so the cancel lands on
        // the encode after the probe has answered, not on the probe.
        while (!(running("ffmpeg", needle) && !running("ffprobe", needle)))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Gives the encode time to reach its blocking write before the token is cancelled.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        token.cancel();
    });
    const std::string failure = failureOf([&] {
        media(fileOf(input, "audio"), "mp3", std::nullopt, workspace / "result.mp3", {}, workspace.path(), token);
    });
    // Joined before the checks so the thread never outlives the test's token.
    canceller.join();
    EXPECT_EQ(failure, ConversionFailure::cancelled().description());
    // The FIFO sat at the result path, so this also shows the cancelled job removed what stood
    // there.
    EXPECT_FALSE(fs::exists(workspace / "result.mp3"));
}

TEST_F(MediaOperations, QualityOutOfRangeFailsBeforeFfmpegRuns)
{
    EXPECT_EQ(
        failureOf([&] {
            media(clip(), "mp4", std::nullopt, workspace / "result.mp4", {{"quality", 1.5}}, workspace.path(), token);
        }),
        "Quality must be between 0.1 and 1.0.");
    // toolRuns counts the .process-*.log files in the workspace, one per program the operation
    // started.
    EXPECT_EQ(toolRuns(workspace.path()), 1); // ffprobe only
    EXPECT_FALSE(fs::exists(workspace / "result.mp4"));
}

// One row per validation failure: the tool to run, its options, and the exact text it must fail
// with.
struct ToolCheckRow {
    const char* name;
    const char* tool;
    channel::Map options;
    const char* failure;
    // Makes gtest print the row's name instead of its raw bytes when a row fails.
    friend void PrintTo(const ToolCheckRow& row, std::ostream* out) { *out << row.name; }
};

class MediaToolChecks : public MediaOperations, public testing::WithParamInterface<ToolCheckRow> {};

TEST_P(MediaToolChecks, FailWithTheirTextAndWriteNothing)
{
    EXPECT_EQ(failureOf([&] { tool(clip(), GetParam().tool, workspace.path(), GetParam().options, token); }),
              GetParam().failure);
    EXPECT_EQ(toolRuns(workspace.path()), 1); // ffprobe only
    EXPECT_FALSE(fs::exists(toolOutput(workspace.path(), GetParam().tool, "mp4")));
}

// The clip is 320 pixels wide, so a crop at x 200 with width 200 reaches 400 and overflows; a
// start of 6 lies past the roughly two-second clip; the speed value is given as text and is still
// checked against the range.
const ToolCheckRow toolChecks[] = {
    {"TrimOfNoLength", "trim", {{"start", 10}, {"end", 10}}, "End time must be after start time."},
    {"TrimStartAfterDefaultEnd", "trim", {{"start", 6}}, "End time must be after start time."},
    {"CropBeyondTheRightEdge", "crop", {{"x", 200}, {"width", 200}}, "The rectangle must fit within the video frame."},
    {"CropOfOddWidth", "crop", {{"width", 101}}, "Video crop dimensions must be even numbers."},
    {"SpeedTooHigh", "speed", {{"speed", "4.5"}}, "Speed must be between 0.25 and 4.0."},
};

INSTANTIATE_TEST_SUITE_P(Rows, MediaToolChecks, testing::ValuesIn(toolChecks), test::RowName());

TEST_F(MediaOperations, RedactPaintsAnOddSizedBoxAndCropKeepsTheRectangle)
{
    // A 51x33 box at (11,7) covers x 11 to 61 and y 7 to 39, so the sampled pixel at (30,20) lies
    // inside it; odd sizes are accepted here though crop rejects them.
    auto redacted =
        tool(clip(), "redact", workspace.path(), {{"x", 11}, {"y", 7}, {"width", 51}, {"height", 33}}, token);
    ASSERT_EQ(redacted, std::vector<fs::path>{workspace / "result-redacted.mp4"});
    // The snapshot goes to its own folder so its result name does not mix with the redacted clip's
    // workspace.
    TempFolder still;
    auto frame = tool(fileOf(redacted.front(), "video"), "snapshot", still.path(), {{"start", 0.5}}, token);
    ASSERT_EQ(frame, std::vector<fs::path>{still / "result-snapshot.png"});
    EXPECT_EQ(imageSize(frame.front()), (Size{320, 240}));
    for (int sample : pixelAt(frame.front(), 30, 20))
        EXPECT_LT(sample, 40) << "inside the box";

    auto cropped =
        tool(clip(), "crop", workspace.path(), {{"x", 20}, {"y", 10}, {"width", 100}, {"height", 50}}, token);
    auto stream = probed(cropped.front())["streams"][0];
    EXPECT_EQ(stream["width"], 100);
    EXPECT_EQ(stream["height"], 50);
}

TEST_F(MediaOperations, SpeedAndBleepFiltersRun)
{
    auto faster = tool(clip(), "speed", workspace.path(), {{"speed", 2}}, token);
    EXPECT_EQ(streamTypes(faster.front()), (std::vector<std::string>{"video", "audio"}));
    // The two-second clip at double speed lasts about one second, with its audio kept.
    EXPECT_NEAR(durationOf(faster.front()), 1.0, 0.2);

    auto bleeped = tool(tone(), "bleep", workspace.path(), {{"start", 2.5}, {"end", 3.0}}, token);
    ASSERT_EQ(bleeped, std::vector<fs::path>{workspace / "result-bleeped.m4a"});
    // Bleeping 2.5 to 3.0 seconds replaces sound without cutting it, so the four-second tone keeps
    // its length.
    EXPECT_NEAR(durationOf(bleeped.front()), 4.0, 0.2);
}

TEST_F(MediaOperations, WaveformIsAPicture)
{
    auto waveform = tool(tone(), "visualize", workspace.path(), {}, token);
    ASSERT_EQ(waveform, std::vector<fs::path>{workspace / "result-waveform.png"});
    EXPECT_EQ(imageSize(waveform.front()), (Size{1600, 400}));
}

TEST_F(MediaOperations, JoinGivesAClipWithoutAudioASilentTrack)
{
    // The 320x240 two-second clip and the 160x120 one-second silent clip join into one 320x240
    // file of about three seconds.
    auto joined = combined({clip(), silent()}, "join", workspace.path(), {}, token);
    ASSERT_EQ(joined, std::vector<fs::path>{workspace / "result-joined.mp4"});
    auto description = probed(joined.front());
    EXPECT_EQ(streamTypes(joined.front()), (std::vector<std::string>{"video", "audio"}));
    EXPECT_EQ(description["streams"][0]["width"], 320);
    EXPECT_EQ(description["streams"][0]["height"], 240);
    EXPECT_NEAR(durationOf(joined.front()), 3.0, 0.3);
    // The concat list and the normalised per-clip files stay in the workspace; clip-1 is the
    // silent input after it was given an audio track.
    EXPECT_EQ(test::readText(workspace / "join.txt"), "file 'clip-0.mp4'\nfile 'clip-1.mp4'");
    EXPECT_EQ(streamTypes(workspace / "clip-1.mp4"), (std::vector<std::string>{"video", "audio"}));
    EXPECT_EQ(failureOf([&] { combined({clip()}, "join", workspace.path(), {}, token); }),
              "Choose at least two videos.");
}

TEST_F(MediaOperations, SplitReturnsTheSegmentsInNameOrder)
{
    TempFolder source;
    // Ninety-five seconds at two frames per second keeps the encode fast; split into 30-second
    // parts that gives 30, 30, 30 and 5 seconds, hence four segments numbered from 001.
    auto minuteAndAHalf =
        fileOf(makeClip(source / "long.mp4", {.width = 64, .height = 48, .seconds = 95, .rate = 2}), "video");
    auto segments = tool(minuteAndAHalf, "split", workspace.path(), {{"seconds", 30}}, token);
    const fs::path folder = workspace / "segments";
    EXPECT_EQ(segments, (std::vector<fs::path>{folder / "result-part-001.mp4", folder / "result-part-002.mp4",
                                               folder / "result-part-003.mp4", folder / "result-part-004.mp4"}));
    EXPECT_NEAR(videoDurationOf(segments.front()), 30.0, 0.5);
    EXPECT_NEAR(videoDurationOf(segments.back()), 5.0, 0.5);
}

TEST_F(MediaOperations, CollageOfTwentySixFailsBeforeAnyWork)
{
    // Twenty-six copies of one picture, one more than the collage limit of 25.
    std::vector<FileInfo> images(26, picture());
    EXPECT_EQ(failureOf([&] { combined(images, "collage", workspace.path(), {}, token); }),
              "Choose at most 25 images for a collage.");
    // The limit is checked before any file or folder is made in the workspace.
    EXPECT_TRUE(test::folderNames(workspace.path()).empty());
}

TEST_F(MediaOperations, CollageTilesTheImages)
{
    auto sheet = combined({picture(), picture(), picture()}, "collage", workspace.path(), {}, token);
    ASSERT_EQ(sheet, std::vector<fs::path>{workspace / "result-collage.png"});
    // Two columns of 40 x 30 thumbnails with 12 pixels around each.
    EXPECT_EQ(imageSize(sheet.front()), (Size{2 * (40 + 24), 2 * (30 + 24)}));
    EXPECT_EQ(failureOf([&] { combined({picture()}, "slideshow", workspace.path(), {}, token); }),
              "This combined operation is unavailable.");
}

TEST_F(MediaOperations, MetadataOfAudioHasMediaOnlyWithFfprobe)
{
    auto report = nlohmann::json::parse(test::readText(tool(tone(), "metadata", workspace.path(), {}, token).front()));
    EXPECT_EQ(report["type"], "audio");
    EXPECT_EQ(report["name"], "tone.wav");
    EXPECT_EQ(report["media"]["streams"][0]["codec_type"], "audio");

    TempFolder noTools;
    // Points tool search at an empty folder while this object lives, so ffprobe cannot be found.
    ToolSearchOverride withoutFfprobe({noTools.path()});
    // A second workspace keeps this report from meeting the first one's result file.
    TempFolder second;
    auto bare = nlohmann::json::parse(test::readText(tool(tone(), "metadata", second.path(), {}, token).front()));
    EXPECT_FALSE(bare.contains("media"));
    // Without ffprobe the report still carries the byte count, read from the file itself.
    EXPECT_EQ(bare["bytes"], fs::file_size(tone().url));
}

} // namespace
} // namespace sorvane::universal
