/*
 * Tests subtitles(text, target), which reads SRT or VTT cue blocks and rewrites them for the
 * target, and subtitleTimestamp, which normalises one timestamp. vtt output starts with a WEBVTT
 * header and uses a dot before milliseconds, srt numbers cues from 1 and uses a comma, txt keeps
 * only the cue texts, and other targets are written like vtt without the header. One bad
 * timestamp, or an end that does not follow its start, fails the whole conversion. Input with no
 * cue that has text fails too.
 */
#include "core/base/conversion_failure.h"
#include "core/formats/subtitles.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sorvane::UniversalFormats {
namespace {

// Returns the ConversionFailure text, or nullopt when the conversion succeeds.
std::optional<std::string> failureOf(const std::string& text, const std::string& target)
{
    try {
        subtitles(text, target);
    } catch (const ConversionFailure& failure) {
        return failure.description();
    }
    return std::nullopt;
}

struct TimingRow {
    const char* name;
    const char* read;
    const char* writtenForVtt; // nullptr when the conversion fails
    const char* writtenForSrt;
    const char* failure;

    friend void PrintTo(const TimingRow& row, std::ostream* out) { *out << row.name; }
};

class TimingLineTest : public testing::TestWithParam<TimingRow> {};

TEST_P(TimingLineTest, NormalisesForEachTarget)
{
    const TimingRow& row = GetParam();
    // Each row's timing line is wrapped into one SRT cue with number 1 and the text Hello.
    const std::string input = std::string("1\n") + row.read + "\nHello\n";
    if (row.failure) {
        EXPECT_EQ(failureOf(input, "vtt"), row.failure);
        EXPECT_EQ(failureOf(input, "srt"), row.failure);
        return;
    }
    // The vtt output drops the cue number, while the srt output numbers the single cue 1.
    EXPECT_EQ(subtitles(input, "vtt"), std::string("WEBVTT\n\n") + row.writtenForVtt + "\nHello\n");
    EXPECT_EQ(subtitles(input, "srt"), std::string("1\n") + row.writtenForSrt + "\nHello\n");
}

constexpr const char* invalid = "A subtitle cue has an invalid timestamp.";

// A two-piece stamp gains a 00 hour, and settings after the end stamp are dropped. Each piece is
// padded to two digits and a short fraction is scaled, so .5 becomes 500 ms and .25 becomes 250
// ms; hours may have more than two digits. In the rounding row, 59:59.9996 is 3599.9996 s, which
// rounds to 3600.000 s and carries into the hour. One or four pieces, a sign, an exponent, nan, a
// tab before the settings and an empty end all count as invalid.
INSTANTIATE_TEST_SUITE_P(
    Subtitles, TimingLineTest,
    testing::Values(TimingRow{"CommaMilliseconds", "00:01:02,500 --> 00:01:04,000", "00:01:02.500 --> 00:01:04.000",
                              "00:01:02,500 --> 00:01:04,000", nullptr},
                    TimingRow{"MinutesSecondsWithSettings", "01:02.000 --> 01:05.000 align:start",
                              "00:01:02.000 --> 00:01:05.000", "00:01:02,000 --> 00:01:05,000", nullptr},
                    TimingRow{"SingleDigits", "1:2:3.5 --> 1:2:4", "01:02:03.500 --> 01:02:04.000",
                              "01:02:03,500 --> 01:02:04,000", nullptr},
                    TimingRow{"EndEqualsStart", "00:00:05.000 --> 00:00:05.000", nullptr, nullptr,
                              "Subtitle cue end must follow its start."},
                    TimingRow{"EndBeforeStart", "00:00:06.000 --> 00:00:05.000", nullptr, nullptr,
                              "Subtitle cue end must follow its start."},
                    TimingRow{"MinutesAbove59", "00:61:00.000 --> 00:62:00.000", nullptr, nullptr, invalid},
                    TimingRow{"Seconds60", "00:00:59.000 --> 00:00:60.000", nullptr, nullptr, invalid},
                    TimingRow{"LeadingSpacesAndEmptyPieces", "  ::0:1 --> 0:2", "00:00:01.000 --> 00:00:02.000",
                              "00:00:01,000 --> 00:00:02,000", nullptr},
                    TimingRow{"HoursBeyondTwoDigits", "100:00:00 --> 100:00:01.25", "100:00:00.000 --> 100:00:01.250",
                              "100:00:00,000 --> 100:00:01,250", nullptr},
                    // Seconds that round to 60.000 carry instead of producing an invalid timestamp.
                    TimingRow{"RoundingCarries", "00:59:59.9996 --> 01:00:01", "01:00:00.000 --> 01:00:01.000",
                              "01:00:00,000 --> 01:00:01,000", nullptr},
                    TimingRow{"OnePiece", "5 --> 6", nullptr, nullptr, invalid},
                    TimingRow{"FourPieces", "0:0:0:5 --> 0:0:0:6", nullptr, nullptr, invalid},
                    TimingRow{"SignedMinutes", "+1:00 --> 2:00", nullptr, nullptr, invalid},
                    TimingRow{"ExponentSeconds", "0:1e1 --> 0:20", nullptr, nullptr, invalid},
                    TimingRow{"NotANumber", "0:nan --> 0:20", nullptr, nullptr, invalid},
                    TimingRow{"TabIsNotASeparator", "0:01\talign --> 0:20", nullptr, nullptr, invalid},
                    TimingRow{"EmptyEnd", "00:00:01.000 --> ", nullptr, nullptr, invalid}),
    test::RowName());

TEST(Subtitles, RenumbersSrtCuesInOrderAndNormalisesLineBreaks)
{
    const std::string input = "7\r\n00:00:01,000 --> 00:00:02,000\r\nFirst\r\nline two\r\n\r\n"
                              "42\r00:00:03,000 --> 00:00:04,000\rSecond\r";
    // The source numbers 7 and 42 become 1 and 2, CRLF and lone CR both become LF, and one blank
    // line separates the cues.
    EXPECT_EQ(subtitles(input, "srt"), "1\n00:00:01,000 --> 00:00:02,000\nFirst\nline two\n\n"
                                       "2\n00:00:03,000 --> 00:00:04,000\nSecond\n");
}

TEST(Subtitles, SkipsTheVttHeaderAndIdentifiers)
{
    const std::string input = "WEBVTT\nKind: captions\n\nintro\n00:01.000 --> 00:02.000 line:0\nHi\n\n\n\n"
                              "NOTE a comment\n\n00:03.000 --> 00:04.000\n<b>there</b>\n";
    // The header block, the identifier line intro, the NOTE block with no timing line and the
    // extra blank lines are dropped, while markup in the text is kept.
    EXPECT_EQ(subtitles(input, "srt"),
              "1\n00:00:01,000 --> 00:00:02,000\nHi\n\n2\n00:00:03,000 --> 00:00:04,000\n<b>there</b>\n");
    // Any other target is written like vtt, without the header.
    EXPECT_EQ(subtitles(input, "sub"),
              "00:00:01.000 --> 00:00:02.000\nHi\n\n00:00:03.000 --> 00:00:04.000\n<b>there</b>\n");
}

TEST(Subtitles, DropsCuesWithoutText)
{
    // A cue with no text line is dropped. If none is left, the conversion fails, just as it does
    // for empty input or for text without a timing line.
    EXPECT_EQ(subtitles("00:01.000 --> 00:02.000\n\n00:03.000 --> 00:04.000\nKept\n", "vtt"),
              "WEBVTT\n\n00:00:03.000 --> 00:00:04.000\nKept\n");
    EXPECT_EQ(failureOf("1\n00:01.000 --> 00:02.000\n\n2\n00:03.000 --> 00:04.000\n", "srt"),
              "No valid subtitle cues were found.");
    EXPECT_EQ(failureOf("", "srt"), "No valid subtitle cues were found.");
    EXPECT_EQ(failureOf("just some text\n\nand more", "vtt"), "No valid subtitle cues were found.");
}

TEST(Subtitles, TxtTargetKeepsOnlyTheTexts)
{
    // Each kept text line ends in LF, with no blank line between cues.
    EXPECT_EQ(subtitles("1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n", "txt"),
              "Hello\nWorld\n");
}

TEST(Subtitles, BlocksWithoutASingleTimingSeparatorAreSkipped)
{
    // Three parts around " --> " is not a timing line; the block is ignored, not a failure.
    EXPECT_EQ(subtitles("00:01 --> 00:02 --> 00:03\nskipped\n\n00:05 --> 00:06\nkept", "txt"), "kept\n");
}

TEST(Subtitles, AnInvalidCueAfterValidOnesFailsTheWholeConversion)
{
    // The first cue is valid, yet the bad second cue fails the whole call instead of being
    // skipped.
    EXPECT_EQ(failureOf("00:01.000 --> 00:02.000\nok\n\n00:03.000 --> 00:xx\nbad\n", "srt"),
              "A subtitle cue has an invalid timestamp.");
}

TEST(SubtitleTimestamp, ReportsValueInSeconds)
{
    // The leading space and the trailing setting are ignored; 1 h, 2 min and 3.5 s give 3600 + 120
    // + 3.5 = 3723.5 seconds.
    const SubtitleTimestamp stamp = subtitleTimestamp(" 1:02:03,5 position:10%");
    EXPECT_EQ(stamp.text, "01:02:03.500");
    EXPECT_DOUBLE_EQ(stamp.seconds, 3723.5);
}

} // namespace
} // namespace sorvane::UniversalFormats
