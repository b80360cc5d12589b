// pdf_png and pdf_jpeg with the pages to export and the resolution: which pages come out, how
// large, and what a page range or resolution that cannot run says.

#include "engine_fixtures.h"

#include "core/platform/image.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

namespace sorvane::test {
namespace {

const char* const rangeFailure = "Use page ranges such as 1-3, 5 within this document.";
const char* const resolutionFailure = "Use a resolution from 36 to 600 pixels per inch.";

int widthOf(const fs::path& image)
{
    auto source = ImageSource::open(image);
    if (!source)
        throw std::runtime_error("not an image: " + image.string());
    return source->pixelSize().width;
}

TEST(PageExportOptions, OnlyThePagesOfTheRangeAreExportedAndTheProgressStillEnds)
{
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / "Relatório [draft].pdf", 5);
    const RunOutcome outcome = runEngine("pdf_jpeg", {input}, {{"pageRange", "4-5, 2"}});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(fileNames(outcome.outputs),
              (std::vector<std::string>{"Relatório [draft]-page-2.jpg", "Relatório [draft]-page-4.jpg",
                                        "Relatório [draft]-page-5.jpg"}));
    ASSERT_FALSE(outcome.progress.empty());
    EXPECT_EQ(outcome.progress.back(), (std::pair<std::int64_t, std::int64_t>{5, 5}));
    EXPECT_TRUE(noWorkspaceLeft(folder.path()));
}

struct ResolutionRow {
    const char* name;
    channel::Value resolution; // null: not given
    int width;                 // of a 200-point page
    friend void PrintTo(const ResolutionRow& row, std::ostream* out) { *out << row.name; }
};

class ExportResolution : public ::testing::TestWithParam<ResolutionRow> {};

TEST_P(ExportResolution, SetsThePixelsPerInch)
{
    const ResolutionRow& row = GetParam();
    TempFolder folder;
    channel::Map options;
    if (!row.resolution.isNull())
        options["resolution"] = row.resolution;
    const RunOutcome outcome = runEngine("pdf_png", {makeNumberedPdf(folder / "report.pdf", 1)}, options);
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    ASSERT_EQ(outcome.outputs.size(), 1u);
    EXPECT_EQ(widthOf(outcome.outputs[0]), row.width);
}

INSTANTIATE_TEST_SUITE_P(Rows, ExportResolution,
                         ::testing::Values(ResolutionRow{"DefaultIsScaleTwo", channel::Value(), 400},
                                           ResolutionRow{"Lowest", std::int64_t{36}, 100},
                                           ResolutionRow{"Print", std::int64_t{216}, 600},
                                           ResolutionRow{"Highest", std::int64_t{600}, 1667},
                                           // a value of another kind counts as absent
                                           ResolutionRow{"TextIsTheDefault", "300", 400}),
                         test::RowName());

struct FailingRow {
    const char* name;
    channel::Map options;
    const char* failure;
    friend void PrintTo(const FailingRow& row, std::ostream* out) { *out << row.name; }
};

class ExportOptionFailure : public ::testing::TestWithParam<FailingRow> {};

TEST_P(ExportOptionFailure, FailsWithItsTextAndLeavesNothing)
{
    const FailingRow& row = GetParam();
    TempFolder folder;
    const RunOutcome outcome = runEngine("pdf_png", {makeNumberedPdf(folder / "report.pdf", 3)}, row.options);
    EXPECT_EQ(outcome.failure, row.failure);
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"report.pdf"});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExportOptionFailure,
    ::testing::Values(FailingRow{"RangeBeyondTheEnd", {{"pageRange", "2-4"}}, rangeFailure},
                      FailingRow{"RangeWithSpacesAroundTheHyphen", {{"pageRange", "1 - 2"}}, rangeFailure},
                      FailingRow{"RangeOfWords", {{"pageRange", "all"}}, rangeFailure},
                      FailingRow{"ResolutionTooLow", {{"resolution", 35}}, resolutionFailure},
                      FailingRow{"ResolutionTooHigh", {{"resolution", 601}}, resolutionFailure},
                      FailingRow{"ResolutionZeroFromAnEmptyField", {{"resolution", 0}}, resolutionFailure}),
    test::RowName());

TEST(PageExportOptions, AHighResolutionStillKeepsTheFortyMegapixelLimit)
{
    TempFolder folder;
    const fs::path input = makePdf(folder / "poster.pdf", {sizedPage(1000, 1000)});
    // 1,000 points at 600 pixels per inch is 8,333 pixels a side: 69 megapixels.
    const RunOutcome outcome = runEngine("pdf_png", {input}, {{"resolution", 600}});
    EXPECT_EQ(outcome.failure, "This page exceeds the 40 megapixel rendering limit.");
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"poster.pdf"});
}

} // namespace
} // namespace sorvane::test
