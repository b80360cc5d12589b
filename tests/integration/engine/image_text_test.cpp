// Image actions (format changes, resizing, orientation, combining) and text actions (text layer
// and recognition).

#include "engine_fixtures.h"

#include "core/engine/image_actions.h"
#include "core/engine/page_imaging.h"
#include "core/platform/image.h"
#include "core/platform/pdf_document.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

namespace sorvane::test {
namespace {

// This text is expected for a maxDimension outside the accepted range.
const char* const decodeFailure = "Could not decode the image. Use a dimension between 16 and 16,384 pixels.";
// This text is expected when the images given to images_pdf go over the pixel budget.
const char* const pixelFailure = "Combined images exceed 40 megapixels. Resize them first or combine fewer images.";

// The function throws instead of returning a default size, so an output that is not an image fails
// the test plainly.
PixelSize sizeOf(const fs::path& image)
{
    auto source = ImageSource::open(image);
    if (!source)
        throw std::runtime_error("not an image: " + image.string());
    return source->pixelSize();
}

struct ResizeRow {
    const char* name;
    channel::Value maxDimension; // null: option absent
    int width;                   // 0: fails
    int height;

    friend void PrintTo(const ResizeRow& row, std::ostream* out) { *out << row.name; }
};

// The 4000 x 3000 photo is made once for the suite, because every row only reads it and writes
// into a folder of its own.
class Resize : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder is held by pointer so that it is created in SetUpTestSuite and deleted in
        // TearDownTestSuite, rather than when the program starts.
        folder_ = new TempFolder;
        photo_ = makeImage(*folder_ / "Relatório.final.jpg", 4000, 3000);
    }
    static void TearDownTestSuite() { delete folder_; }
    static TempFolder* folder_;
    static fs::path photo_;
};
TempFolder* Resize::folder_ = nullptr;
fs::path Resize::photo_;

class ResizeTable : public Resize, public ::testing::WithParamInterface<ResizeRow> {};

TEST_P(ResizeTable, BoundsTheLongerSideAndWritesPng)
{
    const ResizeRow& row = GetParam();
    TempFolder out;
    channel::Map options;
    // A null value means the key is left out of the options entirely.
    if (!row.maxDimension.isNull())
        options["maxDimension"] = row.maxDimension;
    const RunOutcome outcome = runEngine("resize", {photo_}, options, out.path());
    // A width of 0 marks a row that must fail and write nothing.
    if (row.width == 0) {
        EXPECT_EQ(outcome.failure, decodeFailure);
        EXPECT_TRUE(folderNames(out.path()).empty());
        return;
    }
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    // The JPEG input gets a .png name. The output goes to an empty folder, so the name has no
    // number.
    ASSERT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"Relatório.final.png"});
    const auto source = ImageSource::open(outcome.outputs.at(0));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->preferredExtension(), "png");
    EXPECT_EQ(source->pixelSize().width, row.width);
    EXPECT_EQ(source->pixelSize().height, row.height);
}

// The longer side is bounded. The default gives 4000 x 3000 to 1600 x 1200, and 800 gives 800 x
// 600. 8000 keeps the original size. The string "800" is ignored and the default applies. 15 and
// 20000 lie outside 16 to 16,384.
INSTANTIATE_TEST_SUITE_P(Rows, ResizeTable,
                         ::testing::Values(ResizeRow{"Default", nullptr, 1600, 1200},
                                           ResizeRow{"Explicit", 800, 800, 600}, ResizeRow{"Larger", 8000, 4000, 3000},
                                           ResizeRow{"WrongTypeIsAbsent", "800", 1600, 1200},
                                           ResizeRow{"TooSmall", 15, 0, 0}, ResizeRow{"TooLarge", 20000, 0, 0}),
                         test::RowName());

TEST(ImageActions, GreyPhotoKeepsItsToneWhenResized)
{
    TempFolder folder;
    // The photo is a single-band 2000 x 1000 image with every sample set to 77. Resizing to a
    // longer side of 1600 gives 1600 x 800.
    const fs::path grey = makeImage(folder.path() / "scan.jpg", 2000, 1000, 1, 77);
    const RunOutcome outcome = runEngine("resize", {grey});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    ASSERT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"scan.png"});
    const auto source = ImageSource::open(outcome.outputs.at(0));
    ASSERT_TRUE(source);
    const Bitmap pixels = source->decode(16384);
    ASSERT_EQ(pixels.width(), 1600);
    ASSERT_EQ(pixels.height(), 800);
    // Every sample of every band still holds the grey value (within JPEG rounding).
    const std::uint8_t* data = pixels.data();
    // The product is computed in size_t: 1600 * 800 * bands samples.
    const std::size_t samples = static_cast<std::size_t>(pixels.width()) * static_cast<std::size_t>(pixels.height()) *
                                static_cast<std::size_t>(pixels.bands());
    int farthest = 0;
    for (std::size_t i = 0; i < samples; ++i)
        farthest = std::max(farthest, std::abs(int{data[i]} - 77));
    EXPECT_LE(farthest, 1);
}

TEST(ImageActions, OrientationIsAppliedEverywhere)
{
    TempFolder folder;
    // Stored 40 x 20, to be shown turned a quarter clockwise: 20 x 40 upright.
    const fs::path photo = makeOrientedJpeg(folder / "photo.jpg", 40, 20, 6);
    // The output of each image action is checked for its upright size, 20 x 40.
    for (const char* action : {"image_png", "image_jpeg", "resize"}) {
        const RunOutcome outcome = runEngine(action, {photo});
        ASSERT_FALSE(outcome.failure) << action << ": " << *outcome.failure;
        const PixelSize size = sizeOf(outcome.outputs.at(0));
        EXPECT_EQ(size.width, 20) << action;
        EXPECT_EQ(size.height, 40) << action;
        // Removing each result keeps the next action's output from being numbered against it.
        fs::remove(outcome.outputs.at(0));
    }
    const RunOutcome combined = runEngine("images_pdf", {photo});
    ASSERT_FALSE(combined.failure) << *combined.failure;
    // The combined PDF's page box takes the upright pixel size, so the width is 20 and the height
    // is 40.
    const PdfRect box = PdfDocument::open(combined.outputs.at(0))->page(0)->mediaBox();
    EXPECT_EQ(box.width, 20);
    EXPECT_EQ(box.height, 40);
}

TEST(ImageActions, TransparentPngBecomesJpegOnWhite)
{
    TempFolder folder;
    const fs::path logo = makeImage(folder / "logo.png", 32, 32, 4, 0, 0); // black, fully transparent
    const RunOutcome outcome = runEngine("image_jpeg", {logo});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"logo.jpg"});
    const Bitmap decoded = ImageSource::open(outcome.outputs.at(0))->decode(16'384);
    EXPECT_FALSE(decoded.hasAlpha());
    // The first and last bytes of the decoded JPEG are close to 255, so the transparent pixels
    // were laid over white.
    EXPECT_GE(decoded.data()[0], 250);
    EXPECT_GE(decoded.data()[decoded.byteCount() - 1], 250);
}

TEST(ImagesPdf, FortyMegapixelBudgetIsCheckedBeforeTheOutputFolder)
{
    TempFolder folder;
    // 5,000 x 4,000 twice is exactly 40,000,000 pixels. Only headers are read for the budget.
    makeImage(folder / "a.png", 5000, 4000, 1, 0);
    makeImage(folder / "b.png", 5000, 4000, 1, 0);
    const fs::path tiny = makeImage(folder / "c.png", 1, 1);
    // Exactly 40,000,000 pixels is within the budget. Adding the 1 x 1 image below makes
    // 40,000,001.
    EXPECT_NO_THROW(checkCombinedPixels({folder / "a.png", folder / "b.png"}));

    // A missing destination would fail with the system's error; the budget comes first.
    const RunOutcome outcome =
        runEngine("images_pdf", {folder / "a.png", folder / "b.png", tiny}, {}, folder / "missing");
    // The folder "missing" does not exist. Getting the pixel failure rather than a system error
    // shows that the budget was checked first.
    EXPECT_EQ(outcome.failure, pixelFailure);
    // No output and no workspace were created.
    EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
}

TEST(ImagesPdf, CombinesIntoOnePdfNamedAfterTheFirstInput)
{
    TempFolder folder;
    const std::vector<fs::path> inputs{makeImage(folder / "Relatório.final.png", 30, 20),
                                       makeImage(folder / "b.jpg", 50, 40), makeImage(folder / "c.png", 10, 60, 4)};
    const RunOutcome outcome = runEngine("images_pdf", inputs);
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"Relatório.final-combined.pdf"});
    using Report = std::pair<std::int64_t, std::int64_t>;
    // There is one progress report per image, three in all.
    EXPECT_EQ(outcome.progress, (std::vector<Report>{{1, 3}, {2, 3}, {3, 3}}));
    const PdfDocument combined = *PdfDocument::open(outcome.outputs.at(0));
    ASSERT_EQ(combined.pageCount(), 3);
    // Each page matches its image's pixel size. Page 1 comes from the 50 x 40 image and page 2
    // from the 10 x 60 image.
    EXPECT_EQ(combined.page(1)->mediaBox().width, 50);
    EXPECT_EQ(combined.page(2)->mediaBox().height, 60);
}

// The rectangle fills the whole canvas and the circle is centred on it. So a corner pixel shows
// the rectangle's colour and the centre pixel shows the circle's.
const char* const drawing = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"80\">"
                            "<rect width=\"120\" height=\"80\" fill=\"#3060c0\"/>"
                            "<circle cx=\"60\" cy=\"40\" r=\"30\" fill=\"#e0a020\"/></svg>";

// A self-contained SVG is drawn at its declared size (or scaled down for resize) by every image
// action, its colours intact.
TEST(Drawing, ConvertsAtItsDeclaredSize)
{
    TempFolder folder;
    const fs::path input = test::writeFile(folder / "Relatório.final.svg", drawing);
    struct Row {
        const char* action;
        channel::Map options;
        const char* result;
        PixelSize size;
    };
    const Row rows[] = {{"image_png", {}, "Relatório.final.png", {120, 80}},
                        {"image_jpeg", {}, "Relatório.final.jpg", {120, 80}},
                        {"resize", {{"maxDimension", 60}}, "Relatório.final-converted-2.png", {60, 40}}};
    for (const Row& row : rows) {
        const RunOutcome outcome = runEngine(row.action, {input}, row.options);
        ASSERT_FALSE(outcome.failure) << row.action << ": " << *outcome.failure;
        EXPECT_EQ(fileNames(outcome.outputs), std::vector<std::string>{row.result});
        const Bitmap image = ImageSource::open(outcome.outputs.at(0))->decode(16384);
        EXPECT_EQ(image.width(), row.size.width) << row.action;
        EXPECT_EQ(image.height(), row.size.height) << row.action;
        const std::uint8_t* corner = image.data();
        // The centre pixel's address is row height/2 times stride plus column width/2 times bands.
        // For 60 x 40 that is row 20, column 30.
        const std::uint8_t* centre = image.data() + image.stride() * static_cast<std::size_t>(image.height() / 2) +
                                     static_cast<std::size_t>(image.width() / 2 * image.bands());
        // Channels 0 and 2 are compared with the first and third components of each colour. A
        // tolerance of 4 allows for JPEG and scaling rounding.
        EXPECT_NEAR(corner[0], 0x30, 4) << row.action;
        EXPECT_NEAR(corner[2], 0xc0, 4) << row.action;
        EXPECT_NEAR(centre[0], 0xe0, 4) << row.action;
        EXPECT_NEAR(centre[1], 0xa0, 4) << row.action;
    }
    const RunOutcome combined = runEngine("images_pdf", {input});
    ASSERT_FALSE(combined.failure) << *combined.failure;
    // The PDF page takes the SVG's declared width of 120.
    EXPECT_EQ(PdfDocument::open(combined.outputs.at(0))->page(0)->mediaBox().width, 120);
}

TEST(Drawing, LargerThanTheImageLimitsFails)
{
    TempFolder folder;
    // A width of 20000 goes over the 16,384-pixel side limit.
    const fs::path wide = test::writeFile(folder / "banner.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                                                 "width=\"20000\" height=\"10\"><rect width=\"5\" "
                                                                 "height=\"5\"/></svg>");
    // Each side is within 16,384, but 10000 x 8001 = 80,010,000 pixels, which is just over 80
    // megapixels.
    const fs::path large = test::writeFile(folder / "poster.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                                                  "width=\"10000\" height=\"8001\"/>");
    for (const fs::path& input : {wide, large}) {
        for (const char* action : {"image_png", "images_pdf"}) {
            EXPECT_EQ(runEngine(action, {input}).failure,
                      "Images must fit within 16,384 pixels per side and 80 megapixels.")
                << action << " " << input.filename();
        }
    }
    // None of the four refused runs wrote anything.
    EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"banner.svg", "poster.svg"}));
}

TEST(ExtractText, PagesAreSeparatedByTwoLineFeeds)
{
    TempFolder folder;
    const fs::path input = makePdf(folder / "Relatório.final.pdf", {textPage({"alpha"}), textPage({"beta"})});
    const RunOutcome outcome = runEngine("extract_text", {input});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"Relatório.final-text.txt"});
    // Every page, including the last, is followed by two line feeds.
    EXPECT_EQ(readText(outcome.outputs.at(0)), "alpha\n\nbeta\n\n");
}

// Line and paragraph separators, a next-line mark and a non-breaking space are white space too.
TEST(ExtractText, APageOfUnicodeWhiteSpaceHasNoText)
{
    TempFolder folder;
    // Every code point here is white space, so the page counts as having no selectable text.
    const fs::path blank = makePdfWithTextLayer(folder / "blank.pdf", {0x2028, 0x2029, 0x0085, 0x00A0, 0x3000});
    EXPECT_EQ(runEngine("extract_text", {blank}).failure, "No selectable text was found. Try Recognize text (OCR).");

    // The é between the two separators is real text, so extraction succeeds and keeps it.
    const fs::path word = makePdfWithTextLayer(folder / "word.pdf", {0x2028, U'\u00e9', 0x2029});
    const RunOutcome outcome = runEngine("extract_text", {word});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_NE(readText(outcome.outputs.at(0)).find("\u00e9"), std::string::npos);
    EXPECT_TRUE(noWorkspaceLeft(folder.path()));
}

// A scan: a page of text rendered to pixels and made into a PDF page without a text layer.
fs::path makeScan(const fs::path& folder, const std::string& name, std::vector<std::string> lines)
{
    // The layout is narrowed to 300 x 120 before it is rendered, at scale 3.0.
    PageLayout page = textPage(std::move(lines));
    page.width = 300;
    page.height = 120;
    const fs::path source = makePdf(folder / ("source-" + name), {page});
    const Bitmap pixels = renderPage(*PdfDocument::open(source)->page(0), 3.0);
    // The new PDF holds only the rendered image, so it has no text layer.
    PdfDocument scan = PdfDocument::create();
    scan.appendPage(PdfPage::fromImage(pixels));
    writeFile(folder / name, scan.save());
    // Removing the source PDF leaves only the scan in the folder.
    fs::remove(source);
    return folder / name;
}

TEST(TextRecognition, ReadsAScanAndRefusesABlankPage)
{
    TempFolder folder;
    const fs::path scan = makeScan(folder.path(), "scan.pdf", {"Quarterly report", "Revenue grew"});

    RunOutcome outcome = runEngine("extract_text", {scan});
    // A scan has no text layer, so text extraction refuses it and points the user to OCR.
    EXPECT_EQ(outcome.failure, "No selectable text was found. Try Recognize text (OCR).");

    outcome = runEngine("ocr", {scan});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"scan-ocr.txt"});
    const std::string text = readText(outcome.outputs.at(0));
    EXPECT_NE(text.find("Quarterly report"), std::string::npos) << text;
    EXPECT_NE(text.find("Revenue grew"), std::string::npos) << text;
    // Recognized text ends with the same two line feeds that extract_text puts after each page.
    EXPECT_TRUE(text.ends_with("\n\n"));

    // A page rendered from an empty layout gives OCR nothing to read.
    outcome = runEngine("ocr", {makeScan(folder.path(), "blank.pdf", {})});
    EXPECT_EQ(outcome.failure, "No text was recognized. Try a clearer scan.");
    EXPECT_TRUE(noWorkspaceLeft(folder.path()));
}

} // namespace
} // namespace sorvane::test
