// The progress line drawn on a terminal: bar, count of pages or files, and the time left.

#include "shell/cli/progress_printer.h"

#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <ostream>

namespace sorvane {
namespace {

struct LineRow {
    const char* name;
    std::int64_t completed;
    std::int64_t total;
    bool countsPages;
    double elapsed;
    int columns;
    std::string expected;

    friend void PrintTo(const LineRow& row, std::ostream* out) { *out << row.name; }
};

const LineRow lineRows[] = {
    {"StartHasNoEstimate", 0, 40, true, 0.0, 80, "[------------------------------]  0/40 pages"},
    {"EstimateFromThePaceSoFar", 10, 40, true, 5.0, 80,
     "[#######-----------------------]  10/40 pages  about 15 s left"},
    {"NoEstimateWithinTheFirstSecond", 10, 40, true, 0.5, 80, "[#######-----------------------]  10/40 pages"},
    {"MinutesLeft", 1, 10, false, 20.0, 80, "[###---------------------------]  1/10 files  about 3 min left"},
    {"HoursLeft", 1, 100, true, 120.0, 80, "[------------------------------]  1/100 pages  about 3 h 18 min left"},
    {"DoneHasNoEstimate", 40, 40, true, 9.0, 80, "[##############################]  40/40 pages"},
    {"OneFile", 1, 1, false, 2.0, 80, "[##############################]  1/1 file"},
    {"NarrowTerminalShortensTheBar", 10, 40, true, 5.0, 50, "[####-------------]  10/40 pages  about 15 s left"},
    {"VeryNarrowTerminalDropsTheBar", 10, 40, true, 5.0, 30, "10/40 pages  about 15 s left"},
};

class LineTable : public testing::TestWithParam<LineRow> {};

TEST_P(LineTable, DrawsTheLine)
{
    const LineRow& row = GetParam();
    EXPECT_EQ(progressLine(row.completed, row.total, row.countsPages, row.elapsed, row.columns), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, LineTable, testing::ValuesIn(lineRows), test::RowName());

} // namespace
} // namespace sorvane
