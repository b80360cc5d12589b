/*
 * Converts SRT or WebVTT subtitles to SRT, WebVTT or bare text. subtitles() first turns every line
 * break into LF, then splits the text at blank lines into blocks. cueOfBlock() finds each block's
 * timing line, and subtitleTimestamp() parses and normalises both sides of it. The cues' text
 * lines are views into the normalised string, so that string must live until the output is built.
 */
#include "core/formats/subtitles.h"

#include "core/base/conversion_failure.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::UniversalFormats {

namespace {

// The spaces belong to the separator, so "00:01-->00:02" is not taken as a timing line.
constexpr std::string_view timingSeparator = " --> ";

ConversionFailure invalidTimestamp()
{
    return ConversionFailure::message("A subtitle cue has an invalid timestamp.");
}

// An empty text fails, so an empty field such as the hours of ":1:2" cannot pass as zero.
bool allDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// allDigits refuses signs and spaces before from_chars runs; more than 19 digits still fail there
// as out of range.
std::optional<std::int64_t> decimalInteger(std::string_view text)
{
    std::int64_t value = 0;
    if (!allDigits(text))
        return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Digits with at most one decimal point and at least one digit: "5", "05.250", ".5", "5.".
std::optional<double> decimalNumber(std::string_view text)
{
    const auto point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const bool wholeOk = whole.empty() || allDigits(whole);
    const bool fractionOk = fraction.empty() || allDigits(fraction);
    // "." alone has neither part and is refused.
    if (!wholeOk || !fractionOk || (whole.empty() && fraction.empty()))
        return std::nullopt;
    double value = 0;
    // Fixed format refuses exponents such as "5e1", which allDigits would already have refused
    // anyway.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Pads on the left only; "123" at width 2 stays "123".
std::string zeroPadded(std::string digits, std::size_t width)
{
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

// 7 at width 2 gives "07"; 100 hours gives "100".
std::string integerText(std::int64_t value, std::size_t width)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return zeroPadded(std::string(buffer, result.ptr), width);
}

// "%02d:%02d:%06.3f", written without the C locale so that the decimal point is always ".".
// Seconds that round up to 60.000 carry into the minutes, so that the result stays a valid
// timestamp.
std::string normalisedText(std::int64_t hours, std::int64_t minutes, double seconds)
{
    char buffer[64];
    // 5.25 gives "5.250", which is padded to "05.250".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 3);
    std::string secondsText = zeroPadded(std::string(buffer, result.ptr), 6);
    // 59.9996 rounds to "60.000", which would be an invalid field.
    if (secondsText == "60.000") {
        secondsText = "00.000";
        // With 0 hours, 59 minutes and 59.9996 seconds, this gives "01:00:00.000".
        if (++minutes == 60) {
            minutes = 0;
            ++hours;
        }
    }
    return integerText(hours, 2) + ":" + integerText(minutes, 2) + ":" + secondsText;
}

// Splits at every occurrence of separator, keeping empty pieces.
std::vector<std::string_view> splitAll(std::string_view text, std::string_view separator)
{
    // "a\n\n\n\nb" split at "\n\n" gives "a", "" and "b"; the empty block yields no cue.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto found = text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

// Splits at every occurrence of separator, dropping empty pieces.
std::vector<std::string_view> splitNonEmpty(std::string_view text, char separator)
{
    // start may pass the end by one, which ends the loop; "a\n\nb" gives "a" and "b".
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto found = text.find(separator, start);
        if (found == std::string_view::npos)
            found = text.size();
        if (found > start)
            pieces.push_back(text.substr(start, found - start));
        start = found + 1;
    }
    return pieces;
}

// CR LF and a lone CR both become LF, so "a\r\r\nb" becomes "a\n\nb" and splits into two blocks.
std::string normalisedLineBreaks(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            result.push_back(text[i]);
            continue;
        }
        result.push_back('\n');
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return result;
}

// timing is owned and normalised; lines point into the normalised input text.
struct Cue {
    std::string timing;
    std::vector<std::string_view> lines;
};

std::optional<Cue> cueOfBlock(std::string_view block)
{
    // Empty lines are not text lines: a block that ends with a line break (the last one of a
    // file) or starts after a third line break must not gain blank lines inside its cue.
    const auto lines = splitNonEmpty(block, '\n');
    // Lines before the timing line, such as an SRT cue number, are dropped.
    const auto timingLine = std::find_if(lines.begin(), lines.end(), [](std::string_view line) {
        return line.find(timingSeparator) != std::string_view::npos;
    });
    if (timingLine == lines.end())
        return std::nullopt;
    const auto sides = splitAll(*timingLine, timingSeparator);
    // A line with two separators makes the block no cue; it is skipped, not reported.
    if (sides.size() != 2)
        return std::nullopt;
    // An invalid side throws, which fails the whole conversion rather than skipping the block.
    const SubtitleTimestamp start = subtitleTimestamp(sides[0]);
    const SubtitleTimestamp end = subtitleTimestamp(sides[1]);
    // Equal or reversed times are refused: 00:01.000 --> 00:01.000 throws.
    if (!(end.seconds > start.seconds))
        throw ConversionFailure::message("Subtitle cue end must follow its start.");
    // A timing without text lines is skipped.
    if (timingLine + 1 == lines.end())
        return std::nullopt;
    // The timing is rebuilt from the normalised sides, so settings after the end time, such as
    // "align:start", are dropped.
    return Cue{start.text + std::string(timingSeparator) + end.text, {timingLine + 1, lines.end()}};
}

std::string joined(const std::vector<std::string_view>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return text;
}

// Normalised timings use ".", so an SRT target swaps it for ",": 00:00:01.500 becomes
// 00:00:01,500.
std::string timingFor(std::string timing, char from, char to)
{
    std::replace(timing.begin(), timing.end(), from, to);
    return timing;
}

} // namespace

SubtitleTimestamp subtitleTimestamp(std::string_view text)
{
    // Leading spaces are skipped and the run ends at the next space; a text of spaces only leaves
    // an empty run, which fails below.
    const auto start = text.find_first_not_of(' ');
    std::string run(start == std::string_view::npos ? std::string_view() : text.substr(start));
    run = run.substr(0, run.find(' '));
    // SRT commas become points, so both formats parse alike: "1:2:3,5" gives pieces 1, 2 and 3.5.
    std::replace(run.begin(), run.end(), ',', '.');

    const auto pieces = splitNonEmpty(run, ':');
    // "5" alone or "1:2:3:4" is refused; empty pieces were dropped, so "1::2" reads as minutes and
    // seconds.
    if (pieces.size() != 2 && pieces.size() != 3)
        throw invalidTimestamp();
    const auto hours = pieces.size() == 3 ? decimalInteger(pieces[0]) : std::optional<std::int64_t>(0);
    const auto minutes = decimalInteger(pieces[pieces.size() - 2]);
    const auto seconds = decimalNumber(pieces.back());
    // Hours have no upper bound; minutes must be 0 to 59 and seconds at least 0 and below 60.
    if (!hours || !minutes || *minutes > 59 || !seconds || !(*seconds >= 0 && *seconds < 60))
        throw invalidTimestamp();
    // "1:2:3.5" gives "01:02:03.500" and 3723.5 seconds.
    return SubtitleTimestamp{
        normalisedText(*hours, *minutes, *seconds),
        static_cast<double>(*hours) * 3600 + static_cast<double>(*minutes) * 60 + *seconds,
    };
}

std::string subtitles(std::string_view text, std::string_view target)
{
    const std::string normalised = normalisedLineBreaks(text);
    std::vector<Cue> cues;
    // Blocks are separated by a blank line; a block with no timing line, such as a WebVTT header
    // or note, is skipped.
    for (std::string_view block : splitAll(normalised, "\n\n"))
        if (auto cue = cueOfBlock(block))
            cues.push_back(std::move(*cue));
    if (cues.empty())
        throw ConversionFailure::message("No valid subtitle cues were found.");

    std::string result;
    if (target == "txt") {
        for (const Cue& cue : cues)
            result += joined(cue.lines) + '\n';
        return result;
    }
    if (target == "vtt")
        result = "WEBVTT\n\n";
    for (std::size_t i = 0; i < cues.size(); ++i) {
        if (i > 0)
            result += "\n\n";
        // Cues are numbered from 1 in output order, whatever numbers the input had.
        if (target == "srt")
            result += std::to_string(i + 1) + '\n' + timingFor(cues[i].timing, '.', ',');
        else
            result += timingFor(cues[i].timing, ',', '.');
        result += '\n' + joined(cues[i].lines);
    }
    // Each non-text output ends with one LF after the last cue.
    result += '\n';
    return result;
}

} // namespace sorvane::UniversalFormats
