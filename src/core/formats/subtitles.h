#pragma once

#include <string>
#include <string_view>

namespace sorvane::UniversalFormats {

// A timestamp of a cue in its normalised text ("01:02:03.500") and its value in seconds.
struct SubtitleTimestamp {
    std::string text;
    double seconds = 0;
};

// Reads one side of a timing line ("1:2:3,5 align:start"): the first run without a space,
// as hours, minutes and seconds or minutes and seconds. Throws ConversionFailure
// "A subtitle cue has an invalid timestamp." for anything else.
SubtitleTimestamp subtitleTimestamp(std::string_view text);

// Converts SRT or WebVTT cues to the target "srt", "vtt" or "txt" (cue texts only); any other
// target is written like "vtt" without the header. Cues are renumbered from 1 and their timings
// normalised. Throws ConversionFailure for an invalid timing or a text without cues.
std::string subtitles(std::string_view text, std::string_view target);

} // namespace sorvane::UniversalFormats
