#include "core/base/conversion_failure.h"
#include "core/base/internal_error.h"
#include "core/bridge/job_outcome.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <system_error>

namespace sorvane {
namespace {

using channel::List;
using channel::Map;
using channel::Value;
using Paths = std::vector<std::filesystem::path>;

// One way a job can end and the "jobCompleted" payload it must give.
struct OutcomeRow {
    const char* name;
    std::function<Paths()> job;
    Map event; // without "id" and "seconds", which every row carries alike

    friend void PrintTo(const OutcomeRow& row, std::ostream* out) { *out << row.name; }
};

class JobOutcomeTable : public testing::TestWithParam<OutcomeRow> {};

TEST_P(JobOutcomeTable, EveryEndBecomesOneCompletionEvent)
{
    const OutcomeRow& row = GetParam();
    Map expected = row.event;
    expected["id"] = "job-1";
    expected["seconds"] = 0.25;
    EXPECT_EQ(Value(JobOutcome::of(row.job).completionEvent("job-1", 0.25)), Value(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, JobOutcomeTable,
    testing::Values(OutcomeRow{"Completed",
                               [] {
                                   return Paths{"/out/a-page-1.png", "/out/Relatório.final.pdf"};
                               },
                               Map{{"status", "completed"},
                                   {"outputs", List{"/out/a-page-1.png", "/out/Relatório.final.pdf"}}}},
                    OutcomeRow{"CompletedWithoutResults", [] { return Paths{}; },
                               Map{{"status", "completed"}, {"outputs", List{}}}},
                    OutcomeRow{"Cancelled", []() -> Paths { throw ConversionFailure::cancelled(); },
                               Map{{"status", "cancelled"},
                                   {"outputs", List{}},
                                   {"error", "Cancelled. Your source files are unchanged."}}},
                    OutcomeRow{"Failed", []() -> Paths { throw ConversionFailure::message("Choose 1–100 files."); },
                               Map{{"status", "failed"}, {"outputs", List{}}, {"error", "Choose 1–100 files."}}},
                    OutcomeRow{"SystemErrorShowsTheSystemsText",
                               []() -> Paths { throw std::system_error(ENOSPC, std::generic_category(), "write"); },
                               Map{{"status", "failed"}, {"outputs", List{}}, {"error", "No space left on device"}}},
                    OutcomeRow{"InternalErrorShowsTheGenericText",
                               []() -> Paths {
                                   internalErrorIf(true, "an action without a handler");
                                   return {};
                               },
                               Map{{"status", "failed"},
                                   {"outputs", List{}},
                                   {"error", "The operation could not finish. Please try again."}}}),
    test::RowName());

} // namespace
} // namespace sorvane
