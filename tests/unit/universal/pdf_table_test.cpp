// Rebuilding table rows from character positions: line tolerance, cell gaps and spaces, and the
// column grouping that picks the table.
#include "core/universal/pdf_table.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvane::universal {
namespace {

// A character whose box has its lower-left corner at (x, y).
PdfCharacter glyph(char32_t c, double x, double y, double width, double height)
{
    return PdfCharacter{c, PdfRect{x, y, width, height}};
}

// A character of the given height whose vertical middle is midY.
PdfCharacter centred(char32_t c, double x, double midY, double height)
{
    return glyph(c, x, midY - height / 2, height / 2, height);
}

struct LineRow {
    const char* name;
    double height;
    double distance; // between the two characters' vertical middles
    std::size_t lines;
};

void PrintTo(const LineRow& row, std::ostream* out)
{
    *out << row.name;
}

class LineTolerance : public ::testing::TestWithParam<LineRow> {};

TEST_P(LineTolerance, DecidesWhetherTwoCharactersShareALine)
{
    const LineRow& row = GetParam();
    const auto lines = textLines({centred('a', 10, 100, row.height), centred('b', 40, 100 + row.distance, row.height)});
    EXPECT_EQ(lines.size(), row.lines);
}

INSTANTIATE_TEST_SUITE_P(Rows, LineTolerance,
                         ::testing::Values(LineRow{"SmallGlyphsUseTheTwoPointFloor", 3, 1.5, 1},
                                           LineRow{"SmallGlyphsTwoPointsApart", 3, 2.0, 2},
                                           LineRow{"LargeGlyphsWithinSevenPoints", 20, 6.9, 1},
                                           LineRow{"LargeGlyphsSevenPointsApart", 20, 7.0, 2}),
                         test::RowName());

TEST(TextLines, SkipWhiteSpaceAndEmptyBoxesAndPreferTheNewestLine)
{
    const auto lines = textLines({
        centred('a', 10, 100, 3), centred(' ', 20, 100, 3), // white space
        centred(0x00A0, 25, 100, 3),                        // no-break space
        glyph('z', 30, 99, 0, 3),                           // no width
        centred('b', 10, 110, 3),                           // a second line
        centred('c', 50, 105, 20),                          // within 7 points of both: joins the newest
    });
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].size(), 1u);
    ASSERT_EQ(lines[1].size(), 2u);
    EXPECT_EQ(lines[1][1].codePoint, U'c');
}

TEST(TextLines, LaterLettersOfALigatureStayWithTheirFirst)
{
    // MuPDF splits the "fi" and "ff" glyphs into letters: the first has the glyph's width, the
    // others none (standing at the glyph's end here).
    const auto lines =
        textLines({glyph('f', 0, 0, 6, 10), glyph('i', 6, 0, 0, 10), glyph('r', 6, 0, 3, 10), glyph('s', 9, 0, 4, 10),
                   glyph('t', 13, 0, 3, 10), glyph('s', 100, 0, 4, 10), glyph('t', 104, 0, 3, 10),
                   glyph('a', 107, 0, 5, 10), glyph('f', 112, 0, 6, 10), glyph('f', 118, 0, 0, 10)});
    ASSERT_EQ(lines.size(), 1u);
    const auto row = tableRow(lines[0]);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->values, (std::vector<std::string>{"first", "staff"}));
    EXPECT_EQ(row->columns, (std::vector<double>{0, 100}));
}

struct CellRow {
    const char* name;
    double height;
    double gap; // between the first two characters
    std::vector<std::string> values;
};

void PrintTo(const CellRow& row, std::ostream* out)
{
    *out << row.name;
}

class CellGaps : public ::testing::TestWithParam<CellRow> {};

TEST_P(CellGaps, SplitCellsOrInsertSpaces)
{
    const CellRow& row = GetParam();
    const double width = 5;
    // "a" and "b" separated by the gap, then "c" far to the right so that the line is a row.
    TextLine line{glyph('c', 300, 0, width, row.height), glyph('a', 0, 0, width, row.height),
                  glyph('b', width + row.gap, 0, width, row.height)};
    const auto tableRowOfLine = tableRow(line);
    ASSERT_TRUE(tableRowOfLine);
    EXPECT_EQ(tableRowOfLine->values, row.values);
    EXPECT_EQ(tableRowOfLine->columns.front(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Rows, CellGaps,
                         ::testing::Values(CellRow{"TouchingCharacters", 10, 0, {"ab", "c"}},
                                           CellRow{"NarrowGapAddsNoSpace", 10, 1.0, {"ab", "c"}},
                                           CellRow{"NineOfTenPointsAddsASpace", 10, 9, {"a b", "c"}},
                                           CellRow{"ExactlyTheThresholdStaysInTheCell", 10, 10, {"a b", "c"}},
                                           CellRow{"TenAndAHalfStartsACell", 10, 10.5, {"a", "b", "c"}},
                                           CellRow{"FifteenOfTwentyPointsStaysInTheCell", 20, 15, {"a b", "c"}},
                                           CellRow{"NineteenOfTwentyPointsStartsACell", 20, 19, {"a", "b", "c"}}),
                         test::RowName());

TEST(TableRows, ALineOfOneCellIsNoRow)
{
    EXPECT_FALSE(tableRow({glyph('T', 0, 0, 5, 10), glyph('i', 6, 0, 5, 10)}));
    EXPECT_FALSE(tableRow({}));
}

TableRow rowAt(std::vector<double> columns)
{
    TableRow row;
    for (std::size_t i = 0; i < columns.size(); ++i)
        row.values.push_back("r" + std::to_string(static_cast<int>(columns[0])) + "c" + std::to_string(i));
    row.columns = std::move(columns);
    return row;
}

TEST(FindTable, GroupsRowsWithinTwelvePointsOfTheAnchor)
{
    const std::vector<TableRow> rows{rowAt({0, 100, 200, 300}), rowAt({12.0, 100, 200, 300}),
                                     rowAt({12.5, 100, 200, 300}), rowAt({0, 100, 200}), rowAt({0, 88, 212, 300})};
    const auto table = findTable(rows);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0], rows[0].values);
    EXPECT_EQ(table[1], rows[1].values);
    EXPECT_EQ(table[2], rows[4].values);
}

TEST(FindTable, TakesTheFirstAnchorThatHasAMatch)
{
    // The first row matches nothing; the second and fourth form the table, in collected order.
    const std::vector<TableRow> rows{rowAt({0, 50}), rowAt({100, 200, 300}), rowAt({400, 500}), rowAt({105, 195, 310})};
    const auto table = findTable(rows);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0], rows[1].values);
    EXPECT_EQ(table[1], rows[3].values);
}

TEST(FindTable, ASingleAlignedRowIsNoTable)
{
    EXPECT_TRUE(findTable({rowAt({0, 100, 200})}).empty());
    EXPECT_TRUE(findTable({}).empty());
}

} // namespace
} // namespace sorvane::universal
