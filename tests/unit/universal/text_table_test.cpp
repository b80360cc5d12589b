// Reading a table from a PDF's extracted text: tab- or double-space-delimited rows of one width.
#include "core/universal/text_table.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sorvane::universal {
namespace {

using UniversalFormats::Table;

// One case holds the extracted text and either the table delimitedTable should return, or nullopt
// where it should find none.
struct TextRow {
    const char* name;
    std::string text;
    std::optional<Table> table;
};

void PrintTo(const TextRow& row, std::ostream* out)
{
    *out << row.name;
}

class DelimitedText : public ::testing::TestWithParam<TextRow> {};

TEST_P(DelimitedText, GivesTheRowsOrNothing)
{
    // The std::optional comparison passes when both sides are nullopt. It fails when only one side
    // holds a table.
    EXPECT_EQ(delimitedTable(GetParam().text), GetParam().table);
}

// Tab rows keep the spaces inside their cells, and doubled tabs make empty cells. Rows split on
// spaces have their ends trimmed and break at runs of two or more spaces. Blank lines and trailing
// "\r" are dropped, and U+2028 also ends a row. Rows of unequal width, a single row and one-cell
// rows all give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Rows, DelimitedText,
    ::testing::Values(TextRow{"Tabs", "Name\tQty\nApple\t3\n", Table{{"Name", "Qty"}, {"Apple", "3"}}},
                      TextRow{"TabCellsKeepTheirSpaces", " a \t\tb\nc\t d\t\n",
                              Table{{" a ", "", "b"}, {"c", " d", ""}}},
                      TextRow{"BlankLinesAreDropped", "\n  \na\tb\r\n\r\nc\td\n", Table{{"a", "b"}, {"c", "d"}}},
                      TextRow{"DoubleSpaces", "Name  Qty   Price\n  Apple    3  1.20  \n",
                              Table{{"Name", "Qty", "Price"}, {"Apple", "3", "1.20"}}},
                      TextRow{"SingleSpacesKeepWordsTogether", "Total sum  12\nNet sum  10\n",
                              Table{{"Total sum", "12"}, {"Net sum", "10"}}},
                      TextRow{"MixedCellCounts", "a\tb\nc\td\te\n", std::nullopt},
                      TextRow{"OneRow", "a\tb\n", std::nullopt}, TextRow{"OneCellPerRow", "a\nb\n", std::nullopt},
                      TextRow{"Empty", "", std::nullopt},
                      TextRow{"UnicodeLineSeparators", "a\tb\u2028c\td", Table{{"a", "b"}, {"c", "d"}}}),
    test::RowName());

} // namespace
} // namespace sorvane::universal
