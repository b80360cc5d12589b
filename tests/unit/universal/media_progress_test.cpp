// ffmpeg's progress report read as it arrives: the fraction of an encode from the time written
// against the output's length, rising only, 1 only at the end.
#include "core/universal/media_progress.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sorvane::universal {
namespace {

// One progress log, with its expected length in seconds, the pieces it arrives in, and the
// fractions it should produce.
struct ReportRow {
    const char* name;
    double expectedSeconds;
    std::vector<std::string> pieces; // as the log is read, cut anywhere
    std::vector<double> fractions;   // what the reader tells, in order
};

class MediaProgressTable : public testing::TestWithParam<ReportRow> {};

TEST_P(MediaProgressTable, TellsEachNewFractionOnce)
{
    const ReportRow& row = GetParam();
    MediaProgress progress(row.expectedSeconds);
    std::vector<double> told;
    // feed returns a value only when it has a new fraction to tell, so only those values are
    // collected.
    for (const auto& piece : row.pieces)
        if (const std::optional<double> fraction = progress.feed(piece))
            told.push_back(*fraction);
    // The sizes are asserted first so the loop below cannot index past either list.
    ASSERT_EQ(told.size(), row.fractions.size());
    for (std::size_t i = 0; i < told.size(); ++i)
        EXPECT_NEAR(told[i], row.fractions[i], 1e-9) << i;
}

// Times are microseconds, so 2,500,000 of 10 seconds is 0.25. An N/A time tells 0. A time of 2.1 s
// out of 2 is held at 0.99 until progress=end. A smaller time after a larger one is not told. A
// read holding several blocks tells only the last complete one. A length of 0 tells only 1 at the
// end, and unrelated lines are skipped.
const std::vector<ReportRow> rows{
    {"BlocksInWholeLines",
     10,
     {"frame=1\nout_time_us=2500000\nprogress=continue\n", "out_time_us=5000000\nprogress=continue\n",
      "out_time_us=10000000\nprogress=end\n"},
     {0.25, 0.5, 1}},
    {"LinesCutAcrossReads",
     4,
     {"out_ti", "me_us=1000", "000\nprog", "ress=contin", "ue\r\nout_time_us=3000000\r\nprogress=continue\r", "\n"},
     {0.25, 0.75}},
    {"NoTimeBeforeTheFirstFrame",
     8,
     {"out_time_us=N/A\nprogress=continue\n", "out_time_us=2000000\nprogress=continue\n"},
     {0, 0.25}},
    {"NeverOneBeforeTheEnd",
     2,
     {"out_time_us=2000000\nprogress=continue\n", "out_time_us=2100000\nprogress=continue\n", "progress=end\n"},
     {0.99, 1}},
    {"NeverBackwards",
     10,
     {"out_time_us=6000000\nprogress=continue\n", "out_time_us=5000000\nprogress=continue\n",
      "out_time_us=7000000\nprogress=continue\n"},
     {0.6, 0.7}},
    {"SeveralBlocksInOneReadTellTheLatest",
     10,
     {"out_time_us=2500000\nprogress=continue\nout_time_us=5000000\nprogress=continue\nout_time_us=6"},
     {0.5}},
    {"UnknownLengthOnlyTheEnd", 0, {"out_time_us=6000000\nprogress=continue\n", "progress=end\n"}, {1}},
    {"OtherLinesIgnored", 10, {"error text without equals\nbitrate=128kbits/s\nspeed=4x\nprogress=continue\n"}, {0}},
};

INSTANTIATE_TEST_SUITE_P(Reports, MediaProgressTable, testing::ValuesIn(rows), test::RowName());

// The report is written to standard output as key=value lines, and -nostats hides the periodic
// stats line.
TEST(MediaProgress, TheReportGoesToStandardOutputWithoutTheStatsLine)
{
    EXPECT_EQ(progressArguments(), (std::vector<std::string>{"-nostats", "-progress", "pipe:1"}));
}

} // namespace
} // namespace sorvane::universal
