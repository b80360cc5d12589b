/*
 * Checks how media requests become ffmpeg-style argument lists. mediaFacts reads the probed
 * streams into MediaFacts. mediaInvocation combines a MediaRequest, those facts and an option map
 * into the common prefix from mediaPrefix, then the tool's filters, then the target's encoder, and
 * throws ConversionFailure with user-facing text when options or facts rule the request out.
 * splitInvocation cuts a file into segments. joinFrame, joinClipInvocation, joinList and
 * concatInvocation join clips by first bringing each clip to one frame size with an audio track,
 * then concatenating by stream copy; collageInvocation builds a montage of pictures.
 */
#include "core/universal/media_invocations.h"

#include "core/base/conversion_failure.h"

#include "support/named_rows.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace sorvane::universal {
namespace {

using Arguments = std::vector<std::string>;

// Fields are hasAudio, then the optional video width and height; audioOnly has no video size at
// all.
const MediaFacts videoWithAudio{true, 1920, 1080};
const MediaFacts videoOnly{false, 1920, 1080};
const MediaFacts audioOnly{true, std::nullopt, std::nullopt};

// The arguments after the common prefix, without the closing "-map_metadata -1 <output>".
Arguments built(const MediaRequest& request, const MediaFacts& facts, const channel::Map& options = {})
{
    // Returns every argument after the prefix, including the closing output path, and checks on
    // the way that the prefix matches.
    Arguments all = mediaInvocation(request, facts, options).arguments;
    Arguments prefix = mediaPrefix(request.input);
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), all.begin()));
    return Arguments(all.begin() + static_cast<std::ptrdiff_t>(prefix.size()), all.end());
}

// Returns the ConversionFailure text, or "no failure" if the invocation is built.
std::string failure(const MediaRequest& request, const MediaFacts& facts, const channel::Map& options = {})
{
    try {
        mediaInvocation(request, facts, options);
    } catch (const ConversionFailure& e) {
        return e.description();
    }
    return "no failure";
}

MediaRequest toolOn(const char* tool, const char* target = "mp4")
{
    // A tool request writes result-<tool>.<target> in the workspace; for example toolOn("trim")
    // gives /ws/result-trim.mp4.
    return MediaRequest{"/in/clip.mov", target, std::string(tool), std::string("/ws/result-") + tool + "." + target};
}

MediaRequest conversion(const char* target)
{
    // Without a tool the request is a plain conversion to the target format.
    return MediaRequest{"/in/clip.mov", target, std::nullopt, std::string("/ws/result.") + target};
}

// Whether `needle` occurs in `arguments` as consecutive items.
bool contains(const Arguments& arguments, const Arguments& needle)
{
    // std::search finds the needle as a contiguous run in order; an empty needle always matches.
    return std::search(arguments.begin(), arguments.end(), needle.begin(), needle.end()) != arguments.end();
}

TEST(MediaInvocations, PrefixIsTheCommonStart)
{
    // The input keeps its spaces in one argument and is prefixed with file:, and only the file and
    // pipe protocols are allowed.
    EXPECT_EQ(mediaPrefix("/a b/c.mp4"), (Arguments{"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                                    "-protocol_whitelist", "file,pipe", "-i", "file:/a b/c.mp4"}));
}

TEST(MediaInvocations, FactsComeFromTheProbedStreams)
{
    // The data stream is skipped, the first video stream gives the size, the second video stream
    // is ignored, and the audio stream sets hasAudio.
    auto facts = mediaFacts(nlohmann::json::parse(R"({"streams":[{"codec_type":"data"},
        {"codec_type":"video","width":640,"height":"480"},{"codec_type":"video","width":320,"height":240},
        {"codec_type":"audio"}]})"));
    EXPECT_TRUE(facts.hasAudio);
    EXPECT_EQ(facts.videoWidth, 640);
    EXPECT_EQ(facts.videoHeight, std::nullopt); // a text height is not an integer
    // Streams given as an object instead of a list yield no audio, and a report without streams
    // yields no width.
    EXPECT_FALSE(mediaFacts(nlohmann::json::parse(R"({"streams":{}})")).hasAudio);
    EXPECT_FALSE(mediaFacts(nlohmann::json::object()).videoWidth);
}

TEST(MediaInvocations, PlainConversionsUseTheTargetsEncoder)
{
    // With default quality, MP4 gets H.264 at CRF 21 in yuv420p with AAC at 192k, faststart so
    // playback can begin before the whole file arrives, and metadata removed by -map_metadata -1.
    EXPECT_EQ(built(conversion("mp4"), videoWithAudio),
              (Arguments{"-c:v", "libx264", "-preset", "fast", "-crf", "21", "-pix_fmt", "yuv420p", "-c:a", "aac",
                         "-b:a", "192k", "-movflags", "+faststart", "-map_metadata", "-1", "/ws/result.mp4"}));
    // An audio target maps only the first audio stream and drops video with -vn.
    EXPECT_EQ(built(conversion("mp3"), videoWithAudio), (Arguments{"-map", "0:a:0", "-vn", "-c:a", "libmp3lame", "-b:a",
                                                                   "268k", "-map_metadata", "-1", "/ws/result.mp3"}));
    EXPECT_TRUE(contains(built(conversion("m4a"), audioOnly), {"-c:a", "aac", "-b:a", "217k"}));
    // The built-in Vorbis encoder needs -strict experimental, and the output is held to two
    // channels.
    EXPECT_TRUE(
        contains(built(conversion("ogg"), audioOnly), {"-c:a", "vorbis", "-strict", "experimental", "-ac", "2"}));
    EXPECT_TRUE(contains(built(conversion("aiff"), audioOnly), {"-c:a", "pcm_s16be"}));
    // wma is not an audio target, so the request fails rather than falling back to another format.
    EXPECT_EQ(failure(conversion("wma"), audioOnly), "This audio output format is unavailable.");
}

TEST(MediaInvocations, QualitySetsCrfAndBitRateAndIsCheckedForEveryOperation)
{
    // Quality 1.0 gives CRF 18 and text 0.1 gives CRF 33; with 0.75 giving 22 and the default
    // giving 21, higher quality means a lower CRF.
    EXPECT_TRUE(contains(built(conversion("mp4"), videoWithAudio, {{"quality", 1.0}}), {"-crf", "18"}));
    EXPECT_TRUE(contains(built(conversion("mov"), videoWithAudio, {{"quality", "0.1"}}), {"-crf", "33"}));
    // Quality 1.5 is refused even for targets and tools that write no CRF or bit rate.
    for (const auto& request :
         {conversion("mp3"), conversion("gif"), toolOn("snapshot", "png"), toolOn("visualize", "png"), toolOn("mute")})
        EXPECT_EQ(failure(request, videoWithAudio, {{"quality", 1.5}}), "Quality must be between 0.1 and 1.0.");
}

TEST(MediaInvocations, VideoWithoutAudioBecomesVideoButNotAudio)
{
    // An audio target needs an audio track, so the video-only file is refused.
    EXPECT_EQ(failure(conversion("mp3"), videoOnly), "This media file has no audio track to export.");
    // A video target still succeeds without audio.
    EXPECT_EQ(built(conversion("mp4"), videoOnly).back(), "/ws/result.mp4");
    // The GIF runs at 12 fps and is scaled to 720 wide with an even height keeping the aspect. It
    // uses a palette generated from the clip itself, and no audio is written.
    EXPECT_EQ(
        built(conversion("gif"), videoOnly),
        (Arguments{"-filter_complex", "fps=12,scale=720:-2:flags=lanczos,split[a][b];[a]palettegen[p];[b][p]paletteuse",
                   "-an", "/ws/result.gif"}));
}

TEST(MediaInvocations, StillPicturesHaveTheirOwnCommandAndTimeOut)
{
    // The start of 12 is written as 12.0, and only one frame is taken.
    auto snapshot = mediaInvocation(toolOn("snapshot", "png"), videoOnly, {{"start", 12}});
    // Still pictures time out after 120, against 600 for a conversion.
    EXPECT_EQ(snapshot.timeout, 120);
    EXPECT_TRUE(contains(snapshot.arguments, {"-ss", "12.0", "-frames:v", "1", "/ws/result-snapshot.png"}));
    // 86401 is one past the 86400 ceiling.
    EXPECT_EQ(failure(toolOn("snapshot", "png"), videoOnly, {{"start", 86401}}),
              "Start must be between 0.0 and 86400.0.");
    // The waveform picture is 1600x400 and is drawn from audio alone.
    EXPECT_TRUE(contains(built(toolOn("visualize", "png"), audioOnly),
                         {"-filter_complex", "showwavespic=s=1600x400:colors=0x9bc8ff", "-frames:v", "1"}));
    EXPECT_EQ(mediaInvocation(conversion("mp4"), videoOnly, {}).timeout, 600);
}

// One table row: a request, facts and options, plus either an expected run of arguments or the
// failure text.
struct ToolRow {
    const char* name;
    MediaRequest request;
    MediaFacts facts;
    channel::Map options;
    Arguments expected{};              // consecutive arguments the command holds
    const char* failureText = nullptr; // or the failure text the request ends with
};

// Lets gtest print a row by its name instead of its raw bytes.
void PrintTo(const ToolRow& row, std::ostream* out)
{
    *out << row.name;
}

class MediaToolArguments : public testing::TestWithParam<ToolRow> {};

TEST_P(MediaToolArguments, BuildsTheToolsFiltersAndChecks)
{
    const ToolRow& row = GetParam();
    // Rows with failure text test the refusal. The others look for expected as a consecutive run
    // after the prefix and print the whole list when it is missing.
    if (row.failureText != nullptr)
        EXPECT_EQ(failure(row.request, row.facts, row.options), row.failureText);
    else
        EXPECT_TRUE(contains(built(row.request, row.facts, row.options), row.expected))
            << testing::PrintToString(built(row.request, row.facts, row.options));
}

// Trim writes -t as end minus start, so 1.5 to 4 gives 2.5. The crop at 920,80 sized 1000 reaches
// exactly 1920x1080 and fits, while x 1000 plus width 1000 does not. Crop also needs even sizes of
// at least 2 and a video frame, while redact takes odd sizes. Speed 2 splits the audio tempo into
// two atempo steps of √2 whose product is 2. The bleep mutes 2.5 to 3.0 and mixes in a 0.5-second
// tone delayed by 2500 ms.
INSTANTIATE_TEST_SUITE_P(
    MediaInvocations, MediaToolArguments,
    testing::Values(
        ToolRow{"MuteDropsAudioAndItsEncoder",
                toolOn("mute"),
                videoWithAudio,
                {},
                {"-an", "-c:v", "libx264", "-preset", "fast", "-crf", "21", "-pix_fmt", "yuv420p", "-movflags"}},
        ToolRow{"TrimWritesStartAndDuration",
                toolOn("trim"),
                videoWithAudio,
                {{"start", 1.5}, {"end", "4"}},
                {"-ss", "1.5", "-t", "2.5", "-c:v"}},
        ToolRow{"TrimEqualEndsFail",
                toolOn("trim"),
                videoWithAudio,
                {{"start", 10}, {"end", 10}},
                {},
                "End time must be after start time."},
        ToolRow{"TrimStartAfterDefaultEndFails",
                toolOn("trim"),
                videoWithAudio,
                {{"start", 6}},
                {},
                "End time must be after start time."},
        ToolRow{"TrimEndBelowMinimum",
                toolOn("trim"),
                videoWithAudio,
                {{"end", 0}},
                {},
                "End must be between 0.01 and 86400.0."},
        ToolRow{"CropOutsideTheFrame",
                toolOn("crop"),
                videoWithAudio,
                {{"x", 1000}, {"width", 1000}},
                {},
                "The rectangle must fit within the video frame."},
        ToolRow{"CropOddWidth",
                toolOn("crop"),
                videoWithAudio,
                {{"width", 101}},
                {},
                "Video crop dimensions must be even numbers."},
        ToolRow{"CropToTheEdge",
                toolOn("crop"),
                videoWithAudio,
                {{"x", 920}, {"y", 80}, {"width", 1000}, {"height", 1000}},
                {"-vf", "crop=1000:1000:920:80"}},
        ToolRow{"CropWithoutVideoStream",
                toolOn("crop"),
                audioOnly,
                {},
                {},
                "The rectangle must fit within the video frame."},
        ToolRow{"CropWidthOfOneIsOutOfRange",
                toolOn("crop"),
                videoWithAudio,
                {{"width", 1}},
                {},
                "Width must be between 2.0 and 16384.0."},
        ToolRow{"RedactAcceptsOddSizes",
                toolOn("redact"),
                videoWithAudio,
                {{"x", 10}, {"y", 20}, {"width", 101}, {"height", 51}},
                {"-vf", "drawbox=x=10:y=20:w=101:h=51:color=black:t=fill"}},
        ToolRow{"SpeedTwoWithAudio",
                toolOn("speed"),
                videoWithAudio,
                {{"speed", 2}},
                {"-filter:v", "setpts=PTS/2.0", "-filter:a", "atempo=1.4142135623730951,atempo=1.4142135623730951"}},
        ToolRow{"SpeedWithoutAudioHasNoAudioFilter",
                toolOn("speed"),
                videoOnly,
                {},
                {"-filter:v", "setpts=PTS/1.5", "-c:v"}},
        ToolRow{"SpeedOutOfRange",
                toolOn("speed"),
                videoWithAudio,
                {{"speed", 5}},
                {},
                "Speed must be between 0.25 and 4.0."},
        ToolRow{"Normalize",
                toolOn("normalize", "m4a"),
                audioOnly,
                {},
                {"-af", "loudnorm=I=-16:TP=-1.5:LRA=11", "-map", "0:a:0", "-vn"}},
        ToolRow{"ChannelsTwo", toolOn("channels", "m4a"), audioOnly, {{"channels", 2}}, {"-ac", "2", "-map"}},
        ToolRow{"ChannelsThreeFails",
                toolOn("channels", "m4a"),
                audioOnly,
                {{"channels", 3}},
                {},
                "Channels must be between 1.0 and 2.0."},
        ToolRow{"BleepWithoutTheAudioMap",
                toolOn("bleep", "m4a"),
                audioOnly,
                {{"start", 2.5}, {"end", 3.0}},
                {"-filter_complex",
                 "[0:a]volume=0:enable='between(t,2.5,3.0)'[clean];sine=frequency=1000:duration=0.5,adelay=2500:all=1"
                 "[beep];[clean][beep]amix=inputs=2:duration=first:normalize=0[out]",
                 "-map", "[out]", "-vn", "-c:a", "aac"}},
        ToolRow{"CompressOnlyReencodes",
                toolOn("compress"),
                videoWithAudio,
                {{"quality", 0.75}},
                {"-c:v", "libx264", "-preset", "fast", "-crf", "22"}}),
    test::RowName());

TEST(MediaInvocations, UnknownToolsAddNothingBeforeTheEncoder)
{
    // compress adds no filter, so for MP4 the encoder comes first and for M4A the audio map does.
    EXPECT_EQ(built(toolOn("compress"), videoWithAudio).front(), "-c:v");
    EXPECT_EQ(built(toolOn("compress", "m4a"), audioOnly).front(), "-map");
}

TEST(MediaInvocations, SplitCutsAtForcedKeyFrames)
{
    // With no options the segment length is 30 seconds. Key frames are forced at each multiple of
    // it so the segmenter can cut there, numbering starts at 1, and each part's timestamps restart
    // at zero.
    auto split = splitInvocation("/in/long.mp4", "/ws/segments", {});
    Arguments expected = mediaPrefix("/in/long.mp4");
    expected.insert(expected.end(), {"-c:v", "libx264", "-c:a", "aac", "-force_key_frames", "expr:gte(t,n_forced*30.0)",
                                     "-f", "segment", "-segment_time", "30.0", "-segment_start_number", "1",
                                     "-reset_timestamps", "1", "/ws/segments/result-part-%03d.mp4"});
    EXPECT_EQ(split.arguments, expected);
    // A 0.05-second segment length is below the accepted range.
    EXPECT_THROW(splitInvocation("/in/long.mp4", "/ws/segments", {{"seconds", 0.05}}), ConversionFailure);
}

TEST(MediaInvocations, JoinFrameFollowsTheFirstVideo)
{
    // Builds facts with only a video size and prints the chosen frame as WxH.
    auto frame = [](std::optional<std::int64_t> w, std::optional<std::int64_t> h) {
        FrameSize f = joinFrame(MediaFacts{false, w, h});
        return std::to_string(f.width) + "x" + std::to_string(f.height);
    };
    // The frame is held to 1920x1080 and each side is rounded down to even: 3840x2160 and
    // 1921x1081 both give 1920x1080, and 1279x721 gives 1278x720.
    EXPECT_EQ(frame(3840, 2160), "1920x1080");
    EXPECT_EQ(frame(1921, 1081), "1920x1080");
    EXPECT_EQ(frame(1279, 721), "1278x720");
    // A missing side falls back to 1280 or 720 on its own, so 640 wide with no height gives
    // 640x720.
    EXPECT_EQ(frame(std::nullopt, std::nullopt), "1280x720");
    EXPECT_EQ(frame(640, std::nullopt), "640x720");
}

TEST(MediaInvocations, ClipWithoutAudioGetsASilentTrack)
{
    // A clip without audio gets a silent 48 kHz stereo source as its second input, mapped as its
    // audio and cut to the video length by -shortest. The video is scaled down to fit, padded
    // centred to the frame with square pixels, and set to 30 fps.
    auto silent = joinClipInvocation("/in/a.mp4", "/ws/clip-1.mp4", {1280, 720}, false).arguments;
    EXPECT_TRUE(
        contains(silent, {"-i", "file:/in/a.mp4", "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-map", "0:v:0",
                          "-map", "1:a:0", "-shortest", "-vf",
                          "scale=1280:720:force_original_aspect_ratio=decrease,pad=1280:720:(ow-iw)/2:(oh-ih)/2,"
                          "setsar=1",
                          "-r", "30"}));
    // A clip with its own audio maps that audio directly and adds no silent source.
    auto sound = joinClipInvocation("/in/a.mp4", "/ws/clip-0.mp4", {1280, 720}, true).arguments;
    EXPECT_FALSE(contains(sound, {"-f", "lavfi"}));
    EXPECT_TRUE(contains(sound, {"-map", "0:v:0", "-map", "0:a:0"}));
    // The concat list has one quoted file line per clip, joined by newlines with none at the end.
    EXPECT_EQ(joinList({"clip-0.mp4", "clip-1.mp4"}), "file 'clip-0.mp4'\nfile 'clip-1.mp4'");
    // The join copies streams without re-encoding, and this command leaves out the protocol
    // whitelist of the common prefix.
    EXPECT_EQ(concatInvocation("/ws/join.txt", "/ws/result-joined.mp4").arguments,
              (Arguments{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "concat", "-safe", "1", "-i",
                         "file:/ws/join.txt", "-c", "copy", "/ws/result-joined.mp4"}));
}

TEST(MediaInvocations, CollageColumnsAreTheCeilingOfTheSquareRoot)
{
    // Returns the argument after -tile for a collage of count identical pictures.
    auto tile = [](std::size_t count) {
        auto a = collageInvocation(std::vector<std::filesystem::path>(count, "/ws/n.png"), "/ws/result-collage.png")
                     .arguments;
        return *(std::find(a.begin(), a.end(), "-tile") + 1);
    };
    // Columns are the ceiling of the square root: 2 gives 2, 5 gives 3 since √5 is about 2.24, and
    // 25 gives 5; the row count is left open.
    EXPECT_EQ(tile(2), "2x");
    EXPECT_EQ(tile(5), "3x");
    EXPECT_EQ(tile(25), "5x");
    // Each picture is thumbnailed to fit 800x800 without enlarging and spaced 12 pixels apart on
    // white.
    EXPECT_EQ(collageInvocation({"/ws/a.png", "/ws/b.png"}, "/ws/result-collage.png").arguments,
              (Arguments{"montage", "/ws/a.png", "/ws/b.png", "-thumbnail", "800x800>", "-tile", "2x", "-geometry",
                         "+12+12", "-background", "white", "/ws/result-collage.png"}));
}

} // namespace
} // namespace sorvane::universal
