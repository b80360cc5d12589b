// PDF actions: page ranges, page images, rendering limits, encoding, rotation, editing,
// splitting and thumbnails.

#include "engine_fixtures.h"

#include "core/engine/page_imaging.h"
#include "core/engine/page_range.h"
#include "core/platform/image.h"
#include "core/platform/pdf_document.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace sorvane::test {
namespace {

// Every rejected row below must produce this message exactly.
const char* const rangeFailure = "Use page ranges such as 1-3, 5 within this document.";

struct RangeRow {
    const char* name;
    const char* text;
    std::set<int> pages; // zero-based; empty: the text fails

    friend void PrintTo(const RangeRow& row, std::ostream* out) { *out << row.name; }
};

class PageRangeTable : public ::testing::TestWithParam<RangeRow> {};

// Each row runs against a page count of 10, so "11" is the first number out of range.
TEST_P(PageRangeTable, OnATenPageDocument)
{
    const RangeRow& row = GetParam();
    if (row.pages.empty()) {
        try {
            // pageRange either returns the zero-based set or throws ConversionFailure; the result
            // is discarded because only the throw matters here.
            pageRange(row.text, 10);
            FAIL() << "accepted \"" << row.text << '"';
        } catch (const ConversionFailure& failure) {
            EXPECT_EQ(failure.description(), rangeFailure);
        }
    } else {
        // A std::set, so pages come sorted and without duplicates whatever the order in the text.
        EXPECT_EQ(pageRange(row.text, 10), row.pages);
    }
}

// Text is one-based and the result zero-based: "1-3, 5" gives {0, 1, 2, 4}. Empty or
// whitespace-only text means every page, and overlaps merge: "4-6, 5-8" gives 3 to 7. A leading +
// is accepted, but 0, reversed bounds, open ends, a second hyphen, empty parts, a trailing comma,
// spaces around a hyphen, 11 and a number too large for an integer all fail.
INSTANTIATE_TEST_SUITE_P(
    Rows, PageRangeTable,
    ::testing::Values(RangeRow{"Empty", "", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
                      RangeRow{"Spaces", "  \t ", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, RangeRow{"One", "3", {2}},
                      RangeRow{"ListAndRange", "1-3, 5", {0, 1, 2, 4}}, RangeRow{"SameStartAndEnd", "2-2", {1}},
                      RangeRow{"Overlapping", "4-6, 5-8", {3, 4, 5, 6, 7}}, RangeRow{"PlusSign", "+2", {1}},
                      RangeRow{"Zero", "0", {}}, RangeRow{"Backwards", "3-1", {}}, RangeRow{"OpenEnd", "1-", {}},
                      RangeRow{"OpenStart", "-2", {}}, RangeRow{"ThreePieces", "1-2-3", {}},
                      RangeRow{"EmptyPart", "1,,2", {}}, RangeRow{"TrailingComma", "1,", {}},
                      RangeRow{"SpacesAroundHyphen", "2 - 4", {}}, RangeRow{"BeyondTheEnd", "11", {}},
                      RangeRow{"Huge", "99999999999999999999", {}}),
    test::RowName());

// Throws for a file that is not an image so the test stops with its path.
PixelSize sizeOf(const fs::path& image)
{
    auto source = ImageSource::open(image);
    if (!source)
        throw std::runtime_error("not an image: " + image.string());
    return source->pixelSize();
}

struct ExportRow {
    const char* name;
    const char* file;
    const char* action;
    // Expected output file names, in page order.
    std::vector<std::string> results;

    friend void PrintTo(const ExportRow& row, std::ostream* out) { *out << row.name; }
};

class PageExport : public ::testing::TestWithParam<ExportRow> {};

TEST_P(PageExport, EveryPageIsExportedUnderItsNumberedName)
{
    const ExportRow& row = GetParam();
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / row.file, 3);
    // A range does not limit the exported pages.
    const RunOutcome outcome = runEngine(row.action, {input}, {{"range", "1"}});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(fileNames(outcome.outputs), row.results);
    using Report = std::pair<std::int64_t, std::int64_t>;
    // One report per page, each carrying the total of 3.
    EXPECT_EQ(outcome.progress, (std::vector<Report>{{1, 3}, {2, 3}, {3, 3}}));
    for (const auto& output : outcome.outputs) {
        auto source = ImageSource::open(output);
        ASSERT_TRUE(source);
        // The JPEG case expects "jpeg", while the file names end in ".jpg".
        EXPECT_EQ(source->preferredExtension(), std::string(row.action) == "pdf_png" ? "png" : "jpeg");
        EXPECT_EQ(source->pixelSize().width, 400); // 200 points at scale 2
        // JPEG pages are opaque; PNG pages come as rendered (over white, no alpha band).
        EXPECT_FALSE(source->decode(16'384).hasAlpha());
    }
    EXPECT_TRUE(noWorkspaceLeft(folder.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PageExport,
    ::testing::Values(
        ExportRow{"Png", "report.pdf", "pdf_png", {"report-page-1.png", "report-page-2.png", "report-page-3.png"}},
        ExportRow{"JpegNonAscii",
                  "Relatório.final.pdf",
                  "pdf_jpeg",
                  {"Relatório.final-page-1.jpg", "Relatório.final-page-2.jpg", "Relatório.final-page-3.jpg"}}),
    test::RowName());

// Image export ignores "range", yet a range the document cannot satisfy still fails the job: "4"
// on three pages.
TEST(PageExport, InvalidRangeFailsTheJobAlthoughItIsNotUsed)
{
    TempFolder folder;
    const RunOutcome outcome = runEngine("pdf_png", {makeNumberedPdf(folder / "report.pdf", 3)}, {{"range", "4"}});
    EXPECT_EQ(outcome.failure, rangeFailure);
    // Nothing but the source is left after the failure.
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"report.pdf"});
}

TEST(Rendering, FortyMegapixelLimitAndRotation)
{
    TempFolder folder;
    const fs::path input = makePdf(folder / "sizes.pdf", {sizedPage(3000, 3000), sizedPage(200, 100, 90)});
    // Dereferenced without a check because the file was just written by makePdf.
    const PdfDocument document = *PdfDocument::open(input);

    // 3,000 x 3,000 points at scale 2 is 36,000,000 pixels: within the limit.
    const Bitmap large = renderPage(*document.page(0), renderScale);
    // 3,000 points × 2 = 6,000 pixels on each side.
    EXPECT_EQ(large.width(), 6000);
    EXPECT_EQ(large.height(), 6000);

    // A page turned by 90 degrees renders with its media box's height as the image's width.
    const RunOutcome outcome = runEngine("pdf_png", {makePdf(folder / "turned.pdf", {sizedPage(200, 100, 90)})});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    const PixelSize turned = sizeOf(outcome.outputs.at(0));
    EXPECT_EQ(turned.width, 200);
    EXPECT_EQ(turned.height, 400);

    // 3,200 x 3,200 points would be 40,960,000 pixels.
    const RunOutcome tooLarge = runEngine("pdf_png", {makePdf(folder / "huge.pdf", {sizedPage(3200, 3200)})});
    // So the limit lies between 36,000,000 and 40,960,000 pixels: 6,400 × 6,400 fails where 6,000
    // × 6,000 passed.
    EXPECT_EQ(tooLarge.failure, "This page exceeds the 40 megapixel rendering limit.");
}

TEST(Encoding, QualityAboveOneIsOneAndJpegIsFlattenedOntoWhite)
{
    // 64 × 48 pixels with 4 bands, so byteCount is 12,288 and every fourth byte is alpha.
    Bitmap image(64, 48, 4);
    for (std::size_t i = 0; i < image.byteCount(); ++i)
        image.data()[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 0 : (i * 7) % 256); // fully transparent
    // 1.5 is treated as 1.0, so the encodings are identical; the 0.5 line shows quality does
    // change the bytes, so this equality means something.
    EXPECT_EQ(encodeBitmap(image, true, 1.5), encodeBitmap(image, true, 1.0));
    EXPECT_NE(encodeBitmap(image, true, 0.5), encodeBitmap(image, true, 1.0));

    const auto jpeg = encodeBitmap(image, true, 0.9);
    const Bitmap decoded = ImageSource::open(jpeg)->decode(16'384);
    EXPECT_FALSE(decoded.hasAlpha());
    // Byte 0 was stored as 0 under zero alpha; 250 or more shows the JPEG took the white
    // background, not the hidden colour.
    EXPECT_GE(decoded.data()[0], 250);

    // PNG keeps the transparency.
    const Bitmap png = ImageSource::open(encodeBitmap(image, false, 0.9))->decode(16'384);
    ASSERT_EQ(png.bands(), 4);
    // The first pixel's alpha byte survives as 0.
    EXPECT_EQ(png.data()[3], 0);
}

struct EditRow {
    const char* name;
    channel::Value pages; // null: option absent
    // Keys are source page indices written as strings; values are degrees.
    channel::Map rotations;
    std::vector<std::pair<std::string, int>> result; // text and rotation of each output page
    // nullptr for rows that must succeed; otherwise the exact failure text.
    const char* failure;

    friend void PrintTo(const EditRow& row, std::ostream* out) { *out << row.name; }
};

class EditPdf : public ::testing::TestWithParam<EditRow> {};

TEST_P(EditPdf, KeepsOrdersAndTurnsPages)
{
    const EditRow& row = GetParam();
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / "Relatório.final.pdf", 3);
    // rotations is always sent, even when empty; pages only when the row gives a value.
    channel::Map options{{"rotations", row.rotations}};
    if (!row.pages.isNull())
        options["pages"] = row.pages;

    const RunOutcome outcome = runEngine("edit_pdf", {input}, options);
    // Failing rows must also leave the folder as it was.
    if (row.failure != nullptr) {
        EXPECT_EQ(outcome.failure, row.failure);
        EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"Relatório.final.pdf"});
        return;
    }
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"Relatório.final-edited.pdf"});
    using Report = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(outcome.progress, (std::vector<Report>{{3, 3}})); // the source's page count
    const PdfDocument edited = *PdfDocument::open(outcome.outputs.at(0));
    std::vector<std::pair<std::string, int>> pages;
    for (int i = 0; i < edited.pageCount(); ++i) {
        std::string text = edited.page(i)->text();
        // Page text ends with newlines ("one\n" in the split test); they are stripped so that rows
        // can name the bare text.
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        pages.emplace_back(text, edited.page(i)->rotation());
    }
    EXPECT_EQ(pages, row.result);
}

using channel::List;
using channel::Map;

// pages lists zero-based source indices in output order, so {2, 0} gives "Page 3" then "Page 1",
// and rotation keys name source pages. Degrees are reduced to a quarter turn: -90 becomes 270, 450
// becomes 90, -720 becomes 0, while 45 fails. An empty list, a repeated index, 5 on three pages
// and -1 all fail with one message; a null pages value keeps every page in order.
INSTANTIATE_TEST_SUITE_P(
    Rows, EditPdf,
    ::testing::Values(
        EditRow{"ReorderAndTurn", List{2, 0}, Map{{"2", 90}}, {{"Page 3", 90}, {"Page 1", 0}}, nullptr},
        EditRow{"NegativeTurn", List{1}, Map{{"1", -90}}, {{"Page 2", 270}}, nullptr},
        EditRow{"FullTurns", List{0, 1}, Map{{"0", 450}, {"1", -720}}, {{"Page 1", 90}, {"Page 2", 0}}, nullptr},
        EditRow{"AllPagesByDefault", nullptr, Map{}, {{"Page 1", 0}, {"Page 2", 0}, {"Page 3", 0}}, nullptr},
        EditRow{"NoPages", List{}, Map{}, {}, "Keep at least one page and use each page only once."},
        EditRow{"PageTwice", List{0, 0}, Map{}, {}, "Keep at least one page and use each page only once."},
        EditRow{"PageOutside", List{5}, Map{}, {}, "Keep at least one page and use each page only once."},
        EditRow{"NegativeIndex", List{-1}, Map{}, {}, "Keep at least one page and use each page only once."},
        EditRow{"HalfTurn", List{0}, Map{{"0", 45}}, {}, "Use quarter-turn page rotations."}),
    test::RowName());

// Both actions run on the same three-page source, whose second page is turned.
TEST(SplitAndRotate, SplitKeepsDocumentOrderAndRotateTurnsEveryPage)
{
    TempFolder folder;
    // The second page is 200 × 200 points turned by 270 degrees and has no text.
    const fs::path input =
        makePdf(folder / "report.pdf", {textPage({"one"}), sizedPage(200, 200, 270), textPage({"three"})});

    // "2, 1" is given out of order; the result keeps document order, so "one" comes first.
    RunOutcome outcome = runEngine("split_pdf", {input}, {{"range", "2, 1"}});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"report-split.pdf"});
    PdfDocument split = *PdfDocument::open(outcome.outputs.at(0));
    ASSERT_EQ(split.pageCount(), 2);
    EXPECT_EQ(split.page(0)->text(), "one\n");
    // The split copy keeps the page's own rotation.
    EXPECT_EQ(split.page(1)->rotation(), 270);

    // With no options rotate_pdf turns every page by 90 degrees: 0 becomes 90 and 270 wraps to 0.
    outcome = runEngine("rotate_pdf", {input});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    PdfDocument rotated = *PdfDocument::open(outcome.outputs.at(0));
    EXPECT_EQ(outcome.outputs.at(0).filename(), "report-rotated.pdf");
    EXPECT_EQ(rotated.page(0)->rotation(), 90);
    EXPECT_EQ(rotated.page(1)->rotation(), 0);
    // The source is unchanged.
    EXPECT_EQ(PdfDocument::open(input)->page(1)->rotation(), 270);
}

TEST(Thumbnail, FitsTheBoxAtTheScreensPixelRatioAndRefusesAMissingPage)
{
    TempFolder folder;
    // 612 × 792 points is US Letter, once portrait and once landscape.
    const fs::path input = makePdf(folder / "report.pdf", {sizedPage(612, 792), sizedPage(792, 612)});
    struct Row {
        double scale;
        int boxWidth;
        int boxHeight;
    };
    // The 150 x 190 point box at 1, 1.5 and 2 pixels per point; ratios beyond 1 ... 4 are brought
    // into that range.
    const Row rows[] = {{1, 150, 190}, {1.5, 225, 285}, {2, 300, 380},
                        {8, 600, 760}, {0.5, 150, 190}, {std::nan(""), 150, 190}};
    for (const Row& row : rows) {
        for (int index : {0, 1}) {
            const auto png = pageThumbnail(input, index, row.scale);
            const auto source = ImageSource::open(png);
            ASSERT_TRUE(source);
            EXPECT_EQ(source->preferredExtension(), "png");
            const PixelSize size = source->pixelSize();
            EXPECT_LE(size.width, row.boxWidth) << "scale " << row.scale;
            EXPECT_LE(size.height, row.boxHeight) << "scale " << row.scale;
            // Portrait pages touch the box at the top and bottom, landscape ones at the sides.
            EXPECT_EQ(index == 0 ? size.height : size.width, index == 0 ? row.boxHeight : row.boxWidth)
                << "scale " << row.scale;
        }
    }
    // Index 2 is one past the last of two pages and -1 is below the first; both must throw rather
    // than return an image.
    for (std::int64_t index : {std::int64_t{2}, std::int64_t{-1}}) {
        try {
            pageThumbnail(input, index, 1.0);
            FAIL() << "page " << index;
        } catch (const ConversionFailure& failure) {
            EXPECT_EQ(failure.description(), "That page no longer exists.");
        }
    }
}

} // namespace
} // namespace sorvane::test
