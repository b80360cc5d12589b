// Page images are encoded on several threads: the results, their order, the progress reports,
// cancellation and the output budget must be those of a serial loop over the pages.

#include "engine_fixtures.h"

#include "core/engine/page_imaging.h"
#include "core/platform/pdf_document.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace sorvane::test {
namespace {

constexpr int pageCount = 9; // more pages than the exporter keeps in flight

// Reads the whole file in binary mode, so its bytes compare exactly with encodeBitmap's output.
std::vector<std::uint8_t> contentOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ParallelRow {
    const char* name;
    const char* action;
    const char* extension;

    friend void PrintTo(const ParallelRow& row, std::ostream* out) { *out << row.name; }
};

class ParallelPages : public ::testing::TestWithParam<ParallelRow> {};

// Checks, page by page, the progress report, the file name and the encoded bytes against what a
// serial loop would produce.
TEST_P(ParallelPages, ArePlacedReportedAndEncodedAsASerialLoopWouldDoIt)
{
    const ParallelRow& row = GetParam();
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / "[draft] 100% report.pdf", pageCount);
    const RunOutcome outcome = runEngine(row.action, {input});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;

    ASSERT_EQ(outcome.outputs.size(), static_cast<std::size_t>(pageCount));
    // The source is opened again here to render reference pages apart from the engine's job.
    const PdfDocument document = *PdfDocument::open(input);
    for (int i = 0; i < pageCount; ++i) {
        SCOPED_TRACE(i);
        using Report = std::pair<std::int64_t, std::int64_t>;
        // Report i must be (i + 1, 9): one report per finished page, in page order.
        EXPECT_EQ(outcome.progress.at(static_cast<std::size_t>(i)), (Report{i + 1, pageCount}));
        EXPECT_EQ(outcome.outputs.at(static_cast<std::size_t>(i)).filename(),
                  "[draft] 100% report-page-" + std::to_string(i + 1) + row.extension);
        // The same bytes as rendering and encoding the page on the job's own thread.
        const Bitmap page = renderPage(*document.page(i), renderScale);
        EXPECT_EQ(contentOf(outcome.outputs.at(static_cast<std::size_t>(i))),
                  encodeBitmap(page, std::string(row.action) == "pdf_jpeg", 0.9));
    }
    // Exactly nine reports, so no page is reported twice.
    EXPECT_EQ(outcome.progress.size(), static_cast<std::size_t>(pageCount));
    EXPECT_TRUE(noWorkspaceLeft(folder.path()));
}

TEST_P(ParallelPages, CancellingMidwayStopsAtThatPageAndLeavesNothing)
{
    const ParallelRow& row = GetParam();
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / "-report.pdf", pageCount);
    CancellationToken token;
    std::vector<std::int64_t> reported;
    ConversionEngine engine;
    // Cancels from inside the third report, so the recorded counts show whether later reports
    // still arrive.
    ProgressCallback progress = [&](std::int64_t completed, std::int64_t) {
        reported.push_back(completed);
        if (completed == 3)
            token.cancel();
    };
    try {
        // Called directly rather than through runEngine so that the token and the callback can be
        // passed.
        engine.run(row.action, {input}, std::nullopt, {}, token, progress);
        // Reached only if run returned normally instead of throwing the cancellation.
        ADD_FAILURE() << "the job was not cancelled";
    } catch (const ConversionFailure& failure) {
        EXPECT_TRUE(failure.isCancelled()) << failure.description();
    }
    // No page is reported after the cancel, although later pages were already being encoded.
    EXPECT_EQ(reported, (std::vector<std::int64_t>{1, 2, 3}));
    // Only the source remains: the three pages already finished are removed too.
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"-report.pdf"});
}

TEST_P(ParallelPages, TheOutputBudgetStopsTheJobAtThePageThatPassesIt)
{
    const ParallelRow& row = GetParam();
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / "report.pdf", pageCount);
    fs::create_directory(folder / "whole");
    const RunOutcome whole = runEngine(row.action, {input}, {}, folder / "whole");
    ASSERT_FALSE(whole.failure) << *whole.failure;
    // The budget is summed from an unlimited run of the same input; since encoding matches a
    // serial loop byte for byte, the second run's pages have the same sizes.
    std::uint64_t firstFour = 0;
    for (int i = 0; i < 4; ++i)
        firstFour += fs::file_size(whole.outputs.at(static_cast<std::size_t>(i)));

    fs::create_directory(folder / "out");
    EngineSettings settings;
    settings.outputBudget = firstFour; // four pages fit exactly, the fifth does not
    const RunOutcome outcome = runEngine(row.action, {input}, {}, folder / "out", settings);
    // The message text is fixed; it does not change with the budget set here.
    EXPECT_EQ(outcome.failure, "This job exceeds the 1 GB output safety limit. Process fewer pages or files.");
    // Four reports: the fifth page, which passes the budget, is never reported.
    EXPECT_EQ(outcome.progress.size(), 4U);
    // Even the four pages that fit are removed.
    EXPECT_TRUE(folderNames(folder / "out").empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, ParallelPages,
                         ::testing::Values(ParallelRow{"Png", "pdf_png", ".png"},
                                           ParallelRow{"Jpeg", "pdf_jpeg", ".jpg"}),
                         test::RowName());

} // namespace
} // namespace sorvane::test
