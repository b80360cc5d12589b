/*
 * Builds the ffmpeg and montage command lines of media conversion, the media tools, splitting,
 * joining and collages. mediaFacts reads ffprobe's JSON into the facts that mediaInvocation, the
 * tool rows and joinFrame consult. A join runs in steps: joinFrame sizes the frame from the first
 * video, joinClipInvocation re-encodes each clip to that frame, joinList gives the list text and
 * concatInvocation copies the clips together. Option checks throw ConversionFailure while
 * arguments are assembled.
 */
#include "core/universal/media_invocations.h"

#include "core/base/conversion_failure.h"
#include "core/universal/option_fields.h"
#include "core/universal/option_readers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace sorvane::universal {
namespace {

using Arguments = std::vector<std::string>;

constexpr const char* noAudioText = "This media file has no audio track to export.";
constexpr const char* endBeforeStartText = "End time must be after start time.";
constexpr const char* rectangleText = "The rectangle must fit within the video frame.";
constexpr const char* oddCropText = "Video crop dimensions must be even numbers.";
constexpr const char* audioFormatText = "This audio output format is unavailable.";

// Twelve frames a second, 720 wide with an even height that keeps the aspect; split feeds one copy
// to palettegen and the other to paletteuse with that palette.
constexpr const char* gifFilter = "fps=12,scale=720:-2:flags=lanczos,split[a][b];[a]palettegen[p];[b][p]paletteuse";
constexpr const char* waveformFilter = "showwavespic=s=1600x400:colors=0x9bc8ff";
constexpr const char* loudnessFilter = "loudnorm=I=-16:TP=-1.5:LRA=11";

std::string text(std::int64_t value)
{
    return std::to_string(value);
}

void append(Arguments& arguments, std::initializer_list<std::string> more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
}

double startTime(const channel::Map& options)
{
    return number(options, fields::start);
}

struct TimeSpan {
    double start;
    double end;
};

// Start and end of trim and bleep; the end must come after the start.
TimeSpan timeSpan(const channel::Map& options)
{
    // Equal times are refused too: start 5 with end 5 throws.
    TimeSpan span{startTime(options), number(options, fields::end)};
    if (span.end <= span.start)
        throw ConversionFailure::message(endBeforeStartText);
    return span;
}

// The rectangle of crop and redact, checked against the first video stream's frame.
struct Rectangle {
    std::int64_t x, y, width, height;
};

Rectangle frameRectangle(const channel::Map& options, const MediaFacts& facts)
{
    Rectangle r{integer(options, fields::videoX), integer(options, fields::videoY),
                integer(options, fields::videoWidth), integer(options, fields::videoHeight)};
    // Without a probed frame size every rectangle is refused; otherwise on 1280 by 720, x 1000
    // with width 280 passes and 281 throws.
    if (!facts.videoWidth || !facts.videoHeight || r.x + r.width > *facts.videoWidth ||
        r.y + r.height > *facts.videoHeight)
        throw ConversionFailure::message(rectangleText);
    return r;
}

// Arguments a tool adds before the encoder; tools without a row add nothing (compress, for
// example, shrinks through the quality-dependent encoder settings alone).
using ToolArguments = std::function<void(Arguments&, const channel::Map&, const MediaFacts&)>;

// Built once; each row appends its filter or option after the input and before the encoder
// settings.
const std::map<std::string, ToolArguments, std::less<>>& toolArguments()
{
    static const std::map<std::string, ToolArguments, std::less<>> table{
        {"mute", [](Arguments& a, const channel::Map&, const MediaFacts&) { append(a, {"-an"}); }},
        {"trim",
         [](Arguments& a, const channel::Map& options, const MediaFacts&) {
             TimeSpan span = timeSpan(options);
             // The length is end minus start: start 2 and end 7 keep 5 seconds from second 2.
             append(a, {"-ss", decimal(span.start), "-t", decimal(span.end - span.start)});
         }},
        {"crop",
         [](Arguments& a, const channel::Map& options, const MediaFacts& facts) {
             Rectangle r = frameRectangle(options, facts);
             // The yuv420p output the video encoder writes needs even frame sizes.
             if (r.width % 2 != 0 || r.height % 2 != 0)
                 throw ConversionFailure::message(oddCropText);
             append(a, {"-vf", "crop=" + text(r.width) + ":" + text(r.height) + ":" + text(r.x) + ":" + text(r.y)});
         }},
        {"redact",
         [](Arguments& a, const channel::Map& options, const MediaFacts& facts) {
             Rectangle r = frameRectangle(options, facts);
             append(a, {"-vf", "drawbox=x=" + text(r.x) + ":y=" + text(r.y) + ":w=" + text(r.width) +
                                   ":h=" + text(r.height) + ":color=black:t=fill"});
         }},
        {"speed",
         [](Arguments& a, const channel::Map& options, const MediaFacts& facts) {
             double speed = number(options, fields::speed);
             // Timestamps are divided by the speed: 2 halves them and plays twice as fast, 0.5
             // doubles them.
             append(a, {"-filter:v", "setpts=PTS/" + decimal(speed)});
             if (facts.hasAudio) {
                 // atempo is applied twice with the square root, so each stage stays within the
                 // range atempo accepts for every speed from 0.25 to 4.
                 std::string rate = decimal(std::sqrt(speed));
                 // Speed 4 gives two stages of 2, speed 0.25 two stages of 0.5.
                 append(a, {"-filter:a", "atempo=" + rate + ",atempo=" + rate});
             }
         }},
        {"normalize",
         [](Arguments& a, const channel::Map&, const MediaFacts&) {
             append(a, {"-af", loudnessFilter});
         }},
        {"channels",
         [](Arguments& a, const channel::Map& options, const MediaFacts&) {
             append(a, {"-ac", text(integer(options, fields::channels))});
         }},
        {"bleep",
         [](Arguments& a, const channel::Map& options, const MediaFacts&) {
             TimeSpan span = timeSpan(options);
             // adelay takes milliseconds, so a start of 1.5 gives 1500; all=1 delays every
             // channel.
             auto delay = static_cast<std::int64_t>(span.start * 1000);
             // volume=0 silences the original only within the span, the tone lasts as long as the
             // span, amix with duration=first keeps the original's length, and normalize=0 keeps
             // amix from lowering both inputs.
             std::string graph = "[0:a]volume=0:enable='between(t," + decimal(span.start) + "," + decimal(span.end) +
                                 ")'[clean];sine=frequency=1000:duration=" + decimal(span.end - span.start) +
                                 ",adelay=" + text(delay) +
                                 ":all=1[beep];[clean][beep]amix=inputs=2:duration=first:normalize=0[out]";
             append(a, {"-filter_complex", graph, "-map", "[out]"});
         }},
    };
    return table;
}

bool isVideoTarget(const std::string& target)
{
    return target == "mp4" || target == "mov";
}

void appendVideoEncoder(Arguments& a, double quality, const std::optional<std::string>& tool)
{
    // Lower CRF is higher quality: 1.0 gives 18, 0.8 gives 21 (21.4 truncated), 0 gives 35.
    auto crf = static_cast<std::int64_t>(35 - 17 * quality);
    append(a, {"-c:v", "libx264", "-preset", "fast", "-crf", text(crf), "-pix_fmt", "yuv420p"});
    // A muted file gets no audio encoder, since -an has removed the audio.
    if (tool != "mute")
        append(a, {"-c:a", "aac", "-b:a", "192k"});
    // +faststart moves the index to the front so playback can start before the whole file is read.
    append(a, {"-movflags", "+faststart"});
}

std::string bitRate(double base, double perQuality, double quality)
{
    // Truncated to whole kilobits: mp3 at 0.8 is 64 + 204.8, so "268k".
    return text(static_cast<std::int64_t>(base + perQuality * quality)) + "k";
}

void appendAudioEncoder(Arguments& a, double quality, const std::string& target)
{
    static const std::map<std::string, std::function<Arguments(double)>, std::less<>> encoders{
        {"mp3",
         [](double q) {
             return Arguments{"-c:a", "libmp3lame", "-b:a", bitRate(64, 256, q)};
         }},
        {"m4a",
         [](double q) {
             return Arguments{"-c:a", "aac", "-b:a", bitRate(64, 192, q)};
         }},
        {"wav",
         [](double) {
             return Arguments{"-c:a", "pcm_s16le"};
         }},
        {"aiff",
         [](double) {
             return Arguments{"-c:a", "pcm_s16be"};
         }},
        {"flac",
         [](double) {
             return Arguments{"-c:a", "flac"};
         }},
        {"ogg", [](double) { return Arguments{"-c:a", "vorbis", "-strict", "experimental", "-ac", "2"}; }},
        {"opus",
         [](double) {
             return Arguments{"-c:a", "libopus", "-b:a", "128k"};
         }},
    };
    auto encoder = encoders.find(target);
    if (encoder == encoders.end())
        throw ConversionFailure::message(audioFormatText);
    Arguments more = encoder->second(quality);
    a.insert(a.end(), more.begin(), more.end());
}

ToolInvocation ffmpeg(Arguments arguments, double timeout)
{
    return ToolInvocation{"ffmpeg", std::move(arguments), timeout};
}

} // namespace

MediaFacts mediaFacts(const nlohmann::json& description)
{
    MediaFacts facts;
    // The duration stays unset unless the text parses to a positive finite number.
    if (auto format = description.find("format"); format != description.end() && format->is_object()) {
        // ffprobe writes the length as text ("12.345000").
        if (auto length = format->find("duration"); length != format->end() && length->is_string()) {
            try {
                if (const double seconds = std::stod(length->get<std::string>()); seconds > 0 && std::isfinite(seconds))
                    facts.duration = seconds;
            } catch (const std::exception&) {
                // no usable length: progress is then known only at the end
            }
        }
    }
    auto streams = description.find("streams");
    if (streams == description.end() || !streams->is_array())
        return facts;
    bool videoSeen = false;
    // Any audio stream sets hasAudio; only the first video stream's integer width and height are
    // taken.
    for (const auto& stream : *streams) {
        auto type = stream.find("codec_type");
        if (!stream.is_object() || type == stream.end() || !type->is_string())
            continue;
        if (*type == "audio")
            facts.hasAudio = true;
        if (*type == "video" && !videoSeen) {
            videoSeen = true;
            if (auto width = stream.find("width"); width != stream.end() && width->is_number_integer())
                facts.videoWidth = width->get<std::int64_t>();
            if (auto height = stream.find("height"); height != stream.end() && height->is_number_integer())
                facts.videoHeight = height->get<std::int64_t>();
        }
    }
    return facts;
}

std::string ffmpegInput(const std::filesystem::path& input)
{
    // The prefix makes ffmpeg treat the path as a local file even when the name holds a colon that
    // looks like a protocol.
    return "file:" + input.string();
}

std::vector<std::string> mediaPrefix(const std::filesystem::path& input)
{
    return {"-hide_banner",        "-loglevel", "error", "-nostdin",        "-y",
            "-protocol_whitelist", "file,pipe", "-i",    ffmpegInput(input)};
}

double mediaQuality(const channel::Map& options)
{
    return number(options, fields::formatQuality, 0.8);
}

ToolInvocation mediaInvocation(const MediaRequest& request, const MediaFacts& facts, const channel::Map& options)
{
    Arguments a = mediaPrefix(request.input);
    double quality = mediaQuality(options);
    const std::string output = request.output.string();

    // The order sets precedence: a gif target ignores any tool and drops audio, snapshot and
    // visualize each write one frame with the shorter timeout, and only after them is missing
    // audio an error for audio targets.
    if (request.target == "gif") {
        append(a, {"-filter_complex", gifFilter, "-an", output});
        return ffmpeg(std::move(a), mediaTimeout);
    }
    if (request.tool == "snapshot") {
        append(a, {"-ss", decimal(startTime(options)), "-frames:v", "1", output});
        return ffmpeg(std::move(a), stillTimeout);
    }
    if (request.tool == "visualize") {
        append(a, {"-filter_complex", waveformFilter, "-frames:v", "1", output});
        return ffmpeg(std::move(a), stillTimeout);
    }

    const bool video = isVideoTarget(request.target);
    if (!facts.hasAudio && !video)
        throw ConversionFailure::message(noAudioText);
    if (request.tool)
        if (auto tool = toolArguments().find(*request.tool); tool != toolArguments().end())
            tool->second(a, options, facts);
    if (video) {
        appendVideoEncoder(a, quality, request.tool);
    } else {
        // The bleep graph already maps its mix; also mapping the first audio stream would add the
        // unbleeped track.
        if (request.tool != "bleep")
            append(a, {"-map", "0:a:0"});
        append(a, {"-vn"});
        appendAudioEncoder(a, quality, request.target);
    }
    append(a, {"-map_metadata", "-1", output});
    return ffmpeg(std::move(a), mediaTimeout);
}

ToolInvocation splitInvocation(const std::filesystem::path& input, const std::filesystem::path& segmentsFolder,
                               const channel::Map& options)
{
    // The same length drives the forced keyframes and the cut points, so each segment starts on a
    // keyframe: with 10, files result-part-001.mp4, result-part-002.mp4 and on begin at 0, 10 and
    // 20 seconds, each reset to timestamp zero.
    std::string length = decimal(number(options, fields::segmentSeconds));
    Arguments a = mediaPrefix(input);
    append(a, {"-c:v", "libx264", "-c:a", "aac", "-force_key_frames", "expr:gte(t,n_forced*" + length + ")", "-f",
               "segment", "-segment_time", length, "-segment_start_number", "1", "-reset_timestamps", "1",
               (segmentsFolder / "result-part-%03d.mp4").string()});
    return ffmpeg(std::move(a), mediaTimeout);
}

FrameSize joinFrame(const MediaFacts& firstVideo)
{
    // Capped, then rounded down to even: 1921 by 1081 gives 1920 by 1080 and 853 gives 852; a
    // missing size uses 1280 by 720.
    auto even = [](std::int64_t value, std::int64_t limit) { return std::min(value, limit) / 2 * 2; };
    return FrameSize{firstVideo.videoWidth ? even(*firstVideo.videoWidth, 1920) : 1280,
                     firstVideo.videoHeight ? even(*firstVideo.videoHeight, 1080) : 720};
}

ToolInvocation joinClipInvocation(const std::filesystem::path& input, const std::filesystem::path& clip,
                                  FrameSize frame, bool hasAudio)
{
    const std::string w = text(frame.width);
    const std::string h = text(frame.height);
    Arguments a = mediaPrefix(input);
    // A silent stereo source gives every clip an audio track; -shortest ends the output with the
    // video, since that source never ends.
    if (!hasAudio)
        append(a, {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo"});
    append(a, {"-map",
               "0:v:0",
               "-map",
               hasAudio ? "0:a:0" : "1:a:0",
               "-shortest",
               "-vf",
               "scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease,pad=" + w + ":" + h +
                   ":(ow-iw)/2:(oh-ih)/2,setsar=1",
               "-r",
               "30",
               "-c:v",
               "libx264",
               "-preset",
               "fast",
               "-pix_fmt",
               "yuv420p",
               "-c:a",
               "aac",
               "-ar",
               "48000",
               "-ac",
               "2",
               "-b:a",
               "192k",
               "-map_metadata",
               "-1",
               clip.string()});
    return ffmpeg(std::move(a), mediaTimeout);
}

// One "file '<name>'" line per clip, in order, with no trailing newline, as the concat demuxer
// reads it.
std::string joinList(const std::vector<std::string>& clipNames)
{
    std::string list;
    for (const auto& name : clipNames) {
        if (!list.empty())
            list += '\n';
        list += "file '" + name + "'";
    }
    return list;
}

ToolInvocation concatInvocation(const std::filesystem::path& list, const std::filesystem::path& output)
{
    // -safe 1 refuses unsafe names in the list, and "-c copy" joins without re-encoding, relying
    // on clips made alike by joinClipInvocation.
    return ffmpeg({"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "concat", "-safe", "1", "-i",
                   ffmpegInput(list), "-c", "copy", output.string()},
                  mediaTimeout);
}

ToolInvocation collageInvocation(const std::vector<std::filesystem::path>& images, const std::filesystem::path& output)
{
    // The ceiling of the square root: 5 images give 3 columns, 10 give 4; "3x" leaves the row
    // count to montage.
    auto columns = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(images.size()))));
    Arguments a{"montage"};
    for (const auto& image : images)
        a.push_back(image.string());
    append(a, {"-thumbnail", "800x800>", "-tile", text(columns) + "x", "-geometry", "+12+12", "-background", "white",
               output.string()});
    return ToolInvocation{"magick", std::move(a), stillTimeout};
}

} // namespace sorvane::universal
