/*
 * Tests csv, which reads delimited text into a Table of rows of cells, and delimited, which writes
 * a Table back. Reading handles quoted cells with doubled quotes and LF, CR and CRLF line breaks,
 * and it treats a quote or delimiter followed by a combining mark as an ordinary character.
 * Oversized tables raise ConversionFailure. Writing ends every row with CRLF and quotes cells that
 * hold the delimiter, a quote or a line break, and writing then reading a table must give it back
 * unchanged.
 */
#include "core/base/conversion_failure.h"
#include "core/formats/delimited_text.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sorvane::UniversalFormats {
namespace {

// Returns the ConversionFailure text, or nullopt when the text parses; other exception types
// propagate to the test.
std::optional<std::string> failureOf(const std::string& text)
{
    try {
        csv(text, ",");
    } catch (const ConversionFailure& failure) {
        return failure.description();
    }
    return std::nullopt;
}

std::string repeated(std::string_view piece, std::size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// U+0301 COMBINING ACUTE ACCENT: it joins the character before it into one user-perceived character.
const std::string acute = "\xCC\x81";

struct ReadRow {
    const char* name;
    std::string text;
    std::string delimiter;
    Table expected;

    // PrintTo makes gtest show the row's name on failure instead of dumping the struct.
    friend void PrintTo(const ReadRow& row, std::ostream* out) { *out << row.name; }
};

class CsvReadTest : public testing::TestWithParam<ReadRow> {};

TEST_P(CsvReadTest, Reads)
{
    EXPECT_EQ(csv(GetParam().text, GetParam().delimiter), GetParam().expected);
}

// Text after a closing quote is appended to the cell, so "x"y reads as xy. A trailing line break
// adds no row, while a blank line in the middle is a row of one empty cell, and empty text gives
// no rows. In the closing-quote-with-mark row, the opening quote starts a quoted cell. The quote
// plus mark is then an ordinary character, so the comma after it stays inside the cell, and only
// the plain quote before ,c closes it.
INSTANTIATE_TEST_SUITE_P(
    DelimitedText, CsvReadTest,
    testing::Values(ReadRow{"QuotedCommaAndDoubledQuotes", "a,\"b,c\",\"d\"\"e\"", ",", {{"a", "b,c", "d\"e"}}},
                    ReadRow{"QuoteInsideUnquotedCell", "ab\"c,d", ",", {{"ab\"c", "d"}}},
                    ReadRow{"CharactersAfterClosingQuote", "\"x\"y,z", ",", {{"xy", "z"}}},
                    ReadRow{"MultiLineQuotedCell", "\"a\nb\",c\nd", ",", {{"a\nb", "c"}, {"d"}}},
                    ReadRow{"TrailingLineBreak", "a,b\n", ",", {{"a", "b"}}},
                    ReadRow{"EmptyLineIsOneEmptyCell", "a\n\nb", ",", {{"a"}, {""}, {"b"}}},
                    ReadRow{"CrLfAndLoneCr", "a\r\nb\rc\r\n", ",", {{"a"}, {"b"}, {"c"}}},
                    ReadRow{"CrLfInsideQuotesKept", "\"a\r\nb\",c", ",", {{"a\r\nb", "c"}}},
                    ReadRow{"EmptyCells", ",,\n", ",", {{"", "", ""}}},
                    ReadRow{"TabDelimiter", "a\tb,c\t\"d\te\"", "\t", {{"a", "b,c", "d\te"}}},
                    ReadRow{"EmptyText", "", ",", {}},
                    // A quote or a delimiter carrying a combining mark is a different character.
                    ReadRow{"QuoteWithCombiningMark", "\"" + acute + "a,b", ",", {{"\"" + acute + "a", "b"}}},
                    ReadRow{"DelimiterWithCombiningMark", "a," + acute + "b,c", ",", {{"a," + acute + "b", "c"}}},
                    ReadRow{"ClosingQuoteWithCombiningMarkStaysQuoted",
                            "\"a\"" + acute + ",b\",c",
                            ",",
                            {{"a\"" + acute + ",b", "c"}}},
                    // A line break never absorbs the mark after it: CR ends the row, the mark starts the next.
                    ReadRow{"CombiningMarkAfterCr", "a\r" + acute + "b", ",", {{"a"}, {acute + "b"}}},
                    ReadRow{"NonAscii", "Relatório,日本語\n", ",", {{"Relatório", "日本語"}}},
                    ReadRow{"CrLfInNonAsciiText", "é\r\n\"b\r\nc\"\r", ",", {{"é"}, {"b\r\nc"}}}),
    test::RowName());

TEST(DelimitedText, UnclosedQuoteFails)
{
    EXPECT_EQ(failureOf("a,\"b\nc"), "The delimited file has an unclosed quoted cell.");
    // Here the doubled quote is an escaped quote inside the cell, so the cell opened at the start
    // never closes.
    EXPECT_EQ(failureOf("\"a\"\""), "The delimited file has an unclosed quoted cell.");
}

TEST(DelimitedText, RowLimit)
{
    // maxTableRows - 1 lines parse and maxTableRows lines fail, so a table must stay below
    // maxTableRows rows.
    EXPECT_EQ(csv(repeated("x\n", maxTableRows - 1), ",").size(), maxTableRows - 1);
    EXPECT_EQ(failureOf(repeated("x\n", maxTableRows)), "The table exceeds the row/cell safety limit.");
}

TEST(DelimitedText, CellLimitCountsUtf8Bytes)
{
    EXPECT_EQ(csv(std::string(maxCellBytes, 'x'), ",").at(0).at(0).size(), maxCellBytes);
    // A cell of exactly maxCellBytes bytes is allowed, and one byte more fails.
    EXPECT_EQ(failureOf(std::string(maxCellBytes + 1, 'x')), "The table exceeds the row/cell safety limit.");
    // 333,334 two-byte characters are 666,668 bytes; 500,000 of them exceed the limit.
    EXPECT_EQ(failureOf(repeated("é", 500'000)), "The table exceeds the row/cell safety limit.");
}

TEST(DelimitedText, WritesCrLfRowsAndQuotesWhereNeeded)
{
    EXPECT_EQ(delimited({{"a", "b,c", "d\"e"}}, ","), "a,\"b,c\",\"d\"\"e\"\r\n");
    // With a tab delimiter a comma needs no quotes, while LF, a lone CR and CRLF each force
    // quoting.
    EXPECT_EQ(delimited({{"a\tb", "c,d"}, {"x\ny"}, {"cr\rlf"}, {"crlf\r\nz"}}, "\t"),
              "\"a\tb\"\tc,d\r\n\"x\ny\"\r\n\"cr\rlf\"\r\n\"crlf\r\nz\"\r\n");
    // An empty table writes nothing, not even a line break.
    EXPECT_EQ(delimited({}, ","), "");
    // A quote carrying a combining mark is one ordinary character: the cell is quoted, the quote
    // is not doubled.
    EXPECT_EQ(delimited({{"\"" + acute + "x"}}, ","), "\"\"" + acute + "x\"\r\n");
}

struct RoundTripRow {
    const char* name;
    std::string separator;
    Table table;

    friend void PrintTo(const RoundTripRow& row, std::ostream* out) { *out << row.name; }
};

class RoundTripTest : public testing::TestWithParam<RoundTripRow> {};

TEST_P(RoundTripTest, ReadsBackWhatWasWritten)
{
    const auto& row = GetParam();
    // Writing and then reading with the same separator must give back the identical table,
    // including empty cells and ragged rows.
    EXPECT_EQ(csv(delimited(row.table, row.separator), row.separator), row.table);
}

INSTANTIATE_TEST_SUITE_P(
    DelimitedText, RoundTripTest,
    testing::Values(RoundTripRow{"Comma", ",", {{"a", "b,c", "d\"e"}, {"", "x"}, {"\"quoted\""}}},
                    RoundTripRow{"Tab", "\t", {{"a\tb", "c,d"}, {"e"}}},
                    RoundTripRow{"LineBreaksInCells", ",", {{"one\ntwo", "cr\rlf", "crlf\r\nz"}, {"last"}}},
                    RoundTripRow{"RaggedRows", ",", {{"a", "b", "c"}, {"d"}, {"", ""}}},
                    RoundTripRow{"CombiningMarks", ",", {{"e" + acute, "\"" + acute + "x", "y\"" + acute}}}),
    test::RowName());

} // namespace
} // namespace sorvane::UniversalFormats
