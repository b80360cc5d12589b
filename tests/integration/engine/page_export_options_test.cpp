// pdf_png and pdf_jpeg with the pages to export and the resolution: which pages come out, how
// large, and what a page range or resolution that cannot run says.

#include "engine_fixtures.h"

#include "core/platform/image.h"
#include "support/named_rows.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

namespace sorvane::test {
namespace {

const char* const rangeFailure = "Use page ranges such as 1-3, 5 within this document.";
// Message for a resolution outside 36 to 600; the rows 35 and 601 sit one step past each end.
const char* const resolutionFailure = "Use a resolution from 36 to 600 pixels per inch.";

// Reads only the image's pixel size, and throws instead of returning a value so that an output
// which is not an image stops the test with its path.
int widthOf(const fs::path& image)
{
    auto source = ImageSource::open(image);
    if (!source)
        throw std::runtime_error("not an image: " + image.string());
    return source->pixelSize().width;
}

// Checks that "4-5, 2" on a five-page source writes pages 2, 4 and 5 in page order, not in the
// order given.
TEST(PageExportOptions, OnlyThePagesOfTheRangeAreExportedAndTheProgressStillEnds)
{
    TempFolder folder;
    // The accented name with brackets must come back unchanged in front of "-page-N.jpg".
    const fs::path input = makeNumberedPdf(folder / "Relatório [draft].pdf", 5);
    const RunOutcome outcome = runEngine("pdf_jpeg", {input}, {{"pageRange", "4-5, 2"}});
    // The streamed *outcome.failure is evaluated only when the assertion fails, that is when
    // failure holds a value, so an empty optional is never dereferenced.
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(fileNames(outcome.outputs),
              (std::vector<std::string>{"Relatório [draft]-page-2.jpg", "Relatório [draft]-page-4.jpg",
                                        "Relatório [draft]-page-5.jpg"}));
    ASSERT_FALSE(outcome.progress.empty());
    // The last report is expected as 5 of 5 although only three files are written.
    EXPECT_EQ(outcome.progress.back(), (std::pair<std::int64_t, std::int64_t>{5, 5}));
    EXPECT_TRUE(noWorkspaceLeft(folder.path()));
}

// The pixels ImageMagick reads from an image file, as 8-bit RGB.
std::vector<std::uint8_t> pixelsOf(const fs::path& image, const fs::path& folder)
{
    // Under a plain name: ImageMagick reads brackets and % in a name as instructions.
    const fs::path plain = folder / ("read" + image.extension().string());
    // Overwrites on every call, so one folder serves repeated reads; each call replaces the
    // previous copy and the previous raw file.
    fs::copy_file(image, plain, fs::copy_options::overwrite_existing);
    const fs::path raw = folder / "read.rgb";
    // "-depth 8" with the "rgb:" prefix writes headerless 8-bit RGB triples, so results from PNG
    // and JPEG files compare byte for byte.
    const ProgramResult read = runProgram({"convert", plain.string(), "-depth", "8", "rgb:" + raw.string()});
    // A failed conversion throws with convert's error text rather than letting an empty buffer be
    // compared.
    if (read.exit != 0)
        throw std::runtime_error("convert failed: " + read.err);
    return readBytes(raw);
}

TEST(PageExportOptions, ScannedPagesComeOutInOrderAndAsTheyAreShown)
{
    TempFolder folder;
    const fs::path jpeg = folder / "scan.jpg";
    // The fixed seed makes the plasma fill the same on every run, so the expected pixels do not
    // change between runs.
    ASSERT_EQ(runProgram({"convert", "-seed", "3", "-size", "120x80", "plasma:", "-quality", "80", jpeg.string()}).exit,
              0);
    const std::vector<std::uint8_t> scanBytes = readBytes(jpeg);
    // The JPEG file's bytes, copied into a string to become the body of the image streams; with
    // /DCTDecode the PDF holds the JPEG data as is.
    const std::string scan(scanBytes.begin(), scanBytes.end());
    // Pages: the scan at 144 pixels per inch, its data cut short, text, the scan again.
    const std::string image = "/Type /XObject /Subtype /Image /Width 120 /Height 80 /BitsPerComponent 8 "
                              "/ColorSpace /DeviceRGB /Filter /DCTDecode";
    // 120 by 80 image pixels on a 60 by 40 point media box is 2 pixels per point, which is why the
    // page renders at exactly the scan's own size at the default scale of 2.
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 60 40] /Resources << /XObject << /Im0 ";
    // Closes the XObject dictionary, adds font object 9 and leaves /Contents to be completed with
    // object 10 (draw Im0 over the whole page) or 11 (text).
    const std::string drawn = " >> /Font << /F1 9 0 R >> >> /Contents ";
    // The references assume each listed object is numbered by its position from 1: pages 3 to 6,
    // full scan 7, shortened scan 8, font 9, content streams 10 and 11. The brackets and %1 in the
    // name must pass through to the outputs unchanged.
    const fs::path input = writeFile(
        folder / "Scans [%1].pdf",
        rawPdfBytes({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>",
                     page + "7 0 R" + drawn + "10 0 R >>", page + "8 0 R" + drawn + "10 0 R >>",
                     page + "7 0 R" + drawn + "11 0 R >>", page + "7 0 R" + drawn + "10 0 R >>", pdfStream(image, scan),
                     pdfStream(image, scan.substr(0, scan.size() / 3)),
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                     pdfStream("", "q 60 0 0 40 0 0 cm /Im0 Do Q"), pdfStream("", "BT /F1 12 Tf 4 14 Td (Text) Tj ET")},
                    "/Root 1 0 R"));
    // Each job writes into its own folder, so each no-workspace check at the end covers one job.
    const fs::path pngFolder = folder / "png";
    const fs::path jpegFolder = folder / "jpeg";
    fs::create_directories(pngFolder);
    fs::create_directories(jpegFolder);
    const RunOutcome png = runEngine("pdf_png", {input}, {}, pngFolder);
    const RunOutcome jpg = runEngine("pdf_jpeg", {input}, {}, jpegFolder);
    ASSERT_FALSE(png.failure) << *png.failure;
    ASSERT_FALSE(jpg.failure) << *jpg.failure;
    EXPECT_EQ(fileNames(jpg.outputs), (std::vector<std::string>{"Scans [%1]-page-1.jpg", "Scans [%1]-page-2.jpg",
                                                                "Scans [%1]-page-3.jpg", "Scans [%1]-page-4.jpg"}));
    EXPECT_EQ(jpg.progress.back(), (std::pair<std::int64_t, std::int64_t>{4, 4}));
    // Checked before outputs[0] to outputs[3] are indexed below.
    ASSERT_EQ(png.outputs.size(), 4u);
    // The scan's own steps are coarser than quality 0.9's: its JPEG pages show exactly the pixels of
    // its PNG pages, which are the scan's pixels.
    const std::vector<std::uint8_t> scanPixels = pixelsOf(jpeg, folder.path());
    // Indices 0 and 3 are the pages drawing the complete scan; index 2 is the text page and is not
    // compared.
    for (const std::size_t i : {0u, 3u}) {
        EXPECT_TRUE(pixelsOf(png.outputs[i], folder.path()) == scanPixels) << i;
        EXPECT_TRUE(pixelsOf(jpg.outputs[i], folder.path()) == scanPixels) << i;
    }
    // The page whose data is cut short is drawn as MuPDF repairs it, and still comes out.
    EXPECT_EQ(pixelsOf(jpg.outputs[1], folder.path()).size(), scanPixels.size());
    EXPECT_TRUE(noWorkspaceLeft(pngFolder));
    EXPECT_TRUE(noWorkspaceLeft(jpegFolder));
}

struct ResolutionRow {
    const char* name;
    channel::Value resolution; // null: not given
    // Expected width is 200 × resolution / 72, rounded: 36 gives 100, 216 gives 600, and 600 gives
    // 1,666.7, expected as 1667.
    int width;                 // of a 200-point page
    // Lets gtest print a row by its name in test output instead of its bytes.
    friend void PrintTo(const ResolutionRow& row, std::ostream* out) { *out << row.name; }
};

class ExportResolution : public ::testing::TestWithParam<ResolutionRow> {};

TEST_P(ExportResolution, SetsThePixelsPerInch)
{
    const ResolutionRow& row = GetParam();
    TempFolder folder;
    channel::Map options;
    // A null value leaves the key out of the options entirely rather than sending a null.
    if (!row.resolution.isNull())
        options["resolution"] = row.resolution;
    const RunOutcome outcome = runEngine("pdf_png", {makeNumberedPdf(folder / "report.pdf", 1)}, options);
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    ASSERT_EQ(outcome.outputs.size(), 1u);
    EXPECT_EQ(widthOf(outcome.outputs[0]), row.width);
}

// The default of 400 pixels is 200 points at scale 2, i.e. 144 pixels per inch. The last row
// passes the string "300", which is not read as a number: the width stays at the default, not the
// 833 that 300 would give.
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

// Every row runs on a valid three-page source, so each failure comes from the option alone.
TEST_P(ExportOptionFailure, FailsWithItsTextAndLeavesNothing)
{
    const FailingRow& row = GetParam();
    TempFolder folder;
    const RunOutcome outcome = runEngine("pdf_png", {makeNumberedPdf(folder / "report.pdf", 3)}, row.options);
    EXPECT_EQ(outcome.failure, row.failure);
    // Only the input remains: a failed job leaves neither pages nor workspace in the folder.
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"report.pdf"});
}

// "2-4" goes past page 3 of the source; "1 - 2" fails although spaces after a comma are accepted
// elsewhere; 35 and 601 sit one step outside 36 to 600, and 0 fails the same way.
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
    // The resolution option raises the pixel count but not the limit, so the job fails with the
    // limit's message and leaves only the source.
    EXPECT_EQ(outcome.failure, "This page exceeds the 40 megapixel rendering limit.");
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"poster.pdf"});
}

} // namespace
} // namespace sorvane::test
