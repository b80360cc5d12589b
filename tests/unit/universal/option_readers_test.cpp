/*
 * Checks the readers that pull typed values out of an option map. integer and number read a key
 * and fall back to a default when it is absent or unreadable. They throw ConversionFailure naming
 * the key when the value is out of range or, for integer, not whole. displayKey builds the key's
 * name for those messages, decimal formats numbers for messages and arguments, color accepts a hex
 * color, and writer maps a file extension to a writer name.
 */
#include "core/universal/option_readers.h"

#include "core/base/conversion_failure.h"

#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

namespace sorvane::universal {
namespace {

// What a reader gives for one option map: the value, or the failure text.
template <typename Read>
std::string outcome(Read read)
{
    // Turns a reader's result into one comparable string: text as is, integers through to_string,
    // floating values through decimal, and a failure as its description.
    try {
        auto value = read();
        if constexpr (std::is_same_v<decltype(value), std::string>)
            return value;
        else if constexpr (std::is_integral_v<decltype(value)>)
            return std::to_string(value);
        else
            return decimal(value);
    } catch (const ConversionFailure& failure) {
        return failure.description();
    }
}

struct IntegerRow {
    const char* name;
    channel::Map options;
    std::string expected;
    friend void PrintTo(const IntegerRow& row, std::ostream* out) { *out << row.name; }
};

class IntegerOption : public testing::TestWithParam<IntegerRow> {};

TEST_P(IntegerOption, ReadsChecksAndNamesTheKey)
{
    // Key quality, default 50, bounds 1 to 100.
    EXPECT_EQ(outcome([&] { return integer(GetParam().options, "quality", 50, 1, 100); }), GetParam().expected);
}

// Booleans, whole reals and numeric text with a sign or exponent are read. Text with spaces or
// trailing letters, empty text and lists fall back to the default instead of failing. 7.5 fails
// the whole-number check but 100.5 fails the range check, so the range is tested first. NaN and
// infinity are out of range, and both bounds are inclusive.
INSTANTIATE_TEST_SUITE_P(
    UniversalOptions, IntegerOption,
    testing::Values(IntegerRow{"AbsentGivesDefault", {}, "50"}, IntegerRow{"Integer", {{"quality", 7}}, "7"},
                    IntegerRow{"WholeReal", {{"quality", 8.0}}, "8"},
                    IntegerRow{"BooleanCountsAsOne", {{"quality", true}}, "1"},
                    IntegerRow{"NumericText", {{"quality", "12"}}, "12"},
                    IntegerRow{"TextWithExponent", {{"quality", "1e1"}}, "10"},
                    IntegerRow{"TextWithPlus", {{"quality", "+3"}}, "3"},
                    IntegerRow{"TextWithSpaceIsUnreadable", {{"quality", " 12"}}, "50"},
                    IntegerRow{"PartlyNumericTextIsUnreadable", {{"quality", "12px"}}, "50"},
                    IntegerRow{"EmptyTextIsUnreadable", {{"quality", ""}}, "50"},
                    IntegerRow{"ListIsUnreadable", {{"quality", channel::List{1}}}, "50"},
                    IntegerRow{"FractionalText", {{"quality", "7.5"}}, "Quality must be a whole number."},
                    IntegerRow{"Zero", {{"quality", 0}}, "Quality must be between 1.0 and 100.0."},
                    IntegerRow{"AboveMaximum", {{"quality", 100.5}}, "Quality must be between 1.0 and 100.0."},
                    IntegerRow{"NotANumber", {{"quality", "nan"}}, "Quality must be between 1.0 and 100.0."},
                    IntegerRow{"Infinite",
                               {{"quality", std::numeric_limits<double>::infinity()}},
                               "Quality must be between 1.0 and 100.0."},
                    IntegerRow{"BoundsInclusive", {{"quality", 100}}, "100"}),
    test::RowName());

TEST(UniversalOptions, NumberKeepsFractionsAndChecksTheSameRange)
{
    // Text 2.5 is read with its fraction kept, and a missing key gives the default 1.5.
    EXPECT_DOUBLE_EQ(number({{"speed", "2.5"}}, "speed", 1.5, 0.25, 4.0), 2.5);
    EXPECT_DOUBLE_EQ(number({}, "speed", 1.5, 0.25, 4.0), 1.5);
    EXPECT_EQ(outcome([] {
                  return number({{"speed", 0.2}}, "speed", 1.5, 0.25, 4.0);
              }),
              "Speed must be between 0.25 and 4.0.");
    EXPECT_EQ(outcome([] {
                  return number({{"quality", 1.5}}, "quality", 0.8, 0.1, 1.0);
              }),
              "Quality must be between 0.1 and 1.0.");
    EXPECT_EQ(outcome([] {
                  // Bounds given as integers still print with one decimal place.
                  return number({{"start", -1}}, "start", 0, 0, 86400);
              }),
              "Start must be between 0.0 and 86400.0.");
}

TEST(UniversalOptions, DisplayKeyCapitalisesEachWord)
{
    // Each space-separated word gets a capital first letter and a lower-case rest, so maxDimension
    // becomes Maxdimension.
    EXPECT_EQ(displayKey("quality"), "Quality");
    EXPECT_EQ(displayKey("maxDimension"), "Maxdimension");
    EXPECT_EQ(displayKey("segment length"), "Segment Length");
    EXPECT_EQ(outcome([] {
                  return integer({{"maxDimension", 8}}, "maxDimension", 1600, 16, 16384);
              }),
              "Maxdimension must be between 16.0 and 16384.0.");
}

TEST(UniversalOptions, DecimalIsShortestWithAtLeastOneDecimal)
{
    // decimal gives the shortest text that reads back to the same value, adds .0 to whole numbers,
    // and does not switch to an exponent even for 1e20.
    EXPECT_EQ(decimal(2.5), "2.5");
    EXPECT_EQ(decimal(0.0), "0.0");
    EXPECT_EQ(decimal(12.0), "12.0");
    EXPECT_EQ(decimal(std::sqrt(2.0)), "1.4142135623730951");
    EXPECT_EQ(decimal(0.1), "0.1");
    EXPECT_EQ(decimal(3.0 - 2.5), "0.5");
    EXPECT_EQ(decimal(0.01), "0.01");
    EXPECT_EQ(decimal(86400.0), "86400.0");
    EXPECT_EQ(decimal(1e20), "100000000000000000000.0");
    EXPECT_EQ(decimal(-1.5), "-1.5");
}

struct ColorRow {
    const char* name;
    channel::Map options;
    std::string expected;
    friend void PrintTo(const ColorRow& row, std::ostream* out) { *out << row.name; }
};

class ColorOption : public testing::TestWithParam<ColorRow> {};

TEST_P(ColorOption, AcceptsOnlyHashAndSixHexDigits)
{
    // color reads the color key; it takes no key or default arguments.
    EXPECT_EQ(outcome([&] { return color(GetParam().options); }), GetParam().expected);
}

// An absent key or a non-text value gives #FFFFFF, and accepted text must be # plus six hex digits
// and keeps its case.
INSTANTIATE_TEST_SUITE_P(
    UniversalOptions, ColorOption,
    testing::Values(ColorRow{"AbsentIsWhite", {}, "#FFFFFF"}, ColorRow{"NumberIsWhite", {{"color", 255}}, "#FFFFFF"},
                    ColorRow{"MixedCaseUnchanged", {{"color", "#a1B2c3"}}, "#a1B2c3"},
                    ColorRow{"ThreeDigits", {{"color", "#FFF"}}, "Enter a color such as #FFFFFF."},
                    ColorRow{"SevenDigitsWithoutHash", {{"color", "1234567"}}, "Enter a color such as #FFFFFF."},
                    ColorRow{"NotHex", {{"color", "#12345G"}}, "Enter a color such as #FFFFFF."},
                    ColorRow{"Empty", {{"color", ""}}, "Enter a color such as #FFFFFF."}),
    test::RowName());

TEST(UniversalOptions, WriterNamesPandocsWriters)
{
    // md, txt and epub map to other names, while docx and html pass through unchanged.
    EXPECT_EQ(writer("md"), "markdown");
    EXPECT_EQ(writer("txt"), "plain");
    EXPECT_EQ(writer("epub"), "epub3");
    EXPECT_EQ(writer("docx"), "docx");
    EXPECT_EQ(writer("html"), "html");
}

} // namespace
} // namespace sorvane::universal
