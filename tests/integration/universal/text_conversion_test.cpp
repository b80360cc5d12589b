// Subtitles and delimited tables through the engine: the built-in formats, and the workbook zipped
// and checked by the real tools.
#include "universal_fixtures.h"

#include "support/named_rows.h"
#include <gtest/gtest.h>

namespace sorvane::universal_testing {
namespace {

// input is the file name written with content; output is the single result name expected; expected
// is that result's whole text.
struct TextRow {
    const char* name;
    const char* input;
    std::string content;
    const char* capability;
    const char* output;
    std::string expected;
};

void PrintTo(const TextRow& row, std::ostream* out)
{
    *out << row.name;
}

class TextConversion : public ::testing::TestWithParam<TextRow> {};

TEST_P(TextConversion, WritesTheTargetFormat)
{
    const TextRow& row = GetParam();
    TempFolder folder;
    const JobOutcome outcome = runCapability(row.capability, {writeFile(folder / row.input, row.content)});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    ASSERT_EQ(fileNames(outcome.outputs), std::vector<std::string>{row.output});
    EXPECT_EQ(readText(outcome.outputs[0]), row.expected);
}

// CRLF line ends. SrtToVtt's expected text has LF only, so the reader must drop the CRs.
const std::string srt =
    "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nWorld\r\n";

// VttToSrt adds the hour to 00:01.000, drops the cue setting align:start and numbers the cue.
// CsvToTsv unquotes a field holding a comma, and TsvToCsv quotes it. Both table outputs end their
// lines with CRLF.
INSTANTIATE_TEST_SUITE_P(
    Rows, TextConversion,
    ::testing::Values(
        TextRow{"SrtToVtt", "talk.srt", srt, "convert.vtt", "talk.vtt",
                "WEBVTT\n\n00:00:01.000 --> 00:00:02.500\nHello\n\n00:00:03.000 --> 00:00:04.000\nWorld\n"},
        TextRow{"SrtToTxt", "talk.srt", srt, "convert.txt", "talk.txt", "Hello\nWorld\n"},
        TextRow{"VttToSrt", "talk.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000 align:start\nHi\n", "convert.srt",
                "talk.srt", "1\n00:00:01,000 --> 00:00:02,000\nHi\n"},
        TextRow{"CsvToTsv", "Relatório.final.csv", "name,note\nAnn,\"a, b\"\n", "convert.tsv", "Relatório.final.tsv",
                "name\tnote\r\nAnn\ta, b\r\n"},
        TextRow{"TsvToCsv", "t.tsv", "name\tnote\nAnn\ta, b\n", "convert.csv", "t.csv",
                "name,note\r\nAnn,\"a, b\"\r\n"}),
    test::RowName());

TEST(TextConversion, CsvBecomesACheckedWorkbook)
{
    TempFolder folder;
    const JobOutcome outcome = runCapability("convert.xlsx", {writeFile(folder / "table.csv", "a,b\n1,2\n")});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    ASSERT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"table.xlsx"});
    // archiveEntries sorts the names and includes folder entries. The workbook must hold exactly
    // these parts and no others.
    EXPECT_EQ(archiveEntries(outcome.outputs[0]),
              (std::vector<std::string>{"[Content_Types].xml", "_rels", "_rels/.rels", "xl", "xl/_rels",
                                        "xl/_rels/workbook.xml.rels", "xl/workbook.xml", "xl/worksheets",
                                        "xl/worksheets/sheet1.xml"}));
}

} // namespace
} // namespace sorvane::universal_testing
