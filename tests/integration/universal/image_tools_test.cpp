/*
 * Runs the image and PDF tools, image conversion and PDF creation on generated pictures. Results
 * are checked by image size, pixel values, the page sizes pdfinfo reports and the images pdfimages
 * pulls back out. Inputs are made in a sources folder and every call writes into a workspace
 * folder; a test that needs a second job of the same kind uses a fresh TempFolder. Local helpers
 * build plasma JPEGs at a chosen resolution, splice an EXIF orientation into a JPEG and read
 * per-page sizes from pdfinfo. The orientation rows then check that create_pdf shows each of the
 * eight orientations upright.
 */
#include "core/engine/conversion_engine.h"
#include "core/platform/pdf_document.h"
#include "core/universal/media_operations.h"
#include "core/universal/tool_operations.h"
#include "operation_fixtures.h"
#include "support/fixtures.h"
#include "support/named_rows.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace sorvane::universal {
namespace {

using namespace operations_testing;
using test::TempFolder;

class ImageTools : public testing::Test {
protected:
    TempFolder sources;
    TempFolder workspace;
    CancellationToken token;

    // Makes a generated image in sources and wraps it as an image input; the defaults give an
    // opaque three-band picture whose samples are all 255.
    FileInfo picture(const std::string& name, int width, int height, int bands = 3, std::uint8_t value = 255,
                     std::uint8_t alpha = 255)
    {
        return fileOf(test::makeImage(sources / name, width, height, bands, value, alpha), "image");
    }
};

TEST_F(ImageTools, CompressKeepsAJpegAsJpegAndMakesPngOfTheRest)
{
    // The upper-case .JPEG extension still counts as JPEG: the result stays JPEG, is named with
    // .jpg and keeps its 64 x 48 size.
    EXPECT_EQ(tool(picture("photo.JPEG", 64, 48), "compress", workspace.path(), {{"quality", 0.75}}, token),
              std::vector<fs::path>{workspace / "result-compressed.jpg"});
    EXPECT_EQ(imageSize(workspace / "result-compressed.jpg"), (Size{64, 48}));
    // A PNG, given no quality option, comes out as PNG.
    EXPECT_EQ(tool(picture("shot.png", 64, 48), "compress", workspace.path(), {}, token),
              std::vector<fs::path>{workspace / "result-compressed.png"});
}

TEST_F(ImageTools, EditTurnsAndBoundsTheImage)
{
    FileInfo wide = picture("wide.png", 200, 100);
    // A 45-degree turn is refused. toolRuns staying at 0 shows the refusal came before any tool
    // was run.
    EXPECT_EQ(failureOf([&] {
                  tool(wide, "edit", workspace.path(), {{"rotation", 45}}, token);
              }),
              "Choose a quarter-turn rotation.");
    EXPECT_EQ(toolRuns(workspace.path()), 0);
    // 200 x 100 turned a quarter becomes 100 x 200; bounded to 50 on the longer side, it becomes
    // 25 x 50.
    auto edited = tool(wide, "edit", workspace.path(), {{"rotation", 90}, {"maxDimension", 50}}, token);
    EXPECT_EQ(imageSize(edited.front()), (Size{25, 50}));
}

TEST_F(ImageTools, AnnotationDrawsLiteralTextAndRefusesFileReferences)
{
    FileInfo blank = picture("blank.png", 400, 120);
    // Text starting with @ is refused before any tool runs, with the same message that covers
    // over-long text.
    EXPECT_EQ(failureOf([&] {
                  tool(blank, "annotate", workspace.path(), {{"text", "@/etc/hostname"}}, token);
              }),
              "Keep annotations below 2,000 characters and start with literal text.");
    EXPECT_EQ(toolRuns(workspace.path()), 0);
    // Text holding a percent sign is drawn exactly as written, and recognition reads it back.
    auto annotated = tool(blank, "annotate", workspace.path(),
                          {{"text", "50% OFF"}, {"color", "#000000"}, {"x", 10}, {"y", 10}}, token);
    EXPECT_EQ(recognize(annotated.front(), token), "50% OFF");
}

TEST_F(ImageTools, RedactFillsTheRectangleInclusively)
{
    // The rectangle covers x 10 to 109 and y 20 to 69. Both corners are black, and the pixels just
    // beyond it on the left, right and bottom stay white.
    auto redacted = tool(picture("white.png", 200, 100), "redact", workspace.path(),
                         {{"x", 10}, {"y", 20}, {"width", 100}, {"height", 50}}, token);
    const std::vector<int> black{0, 0, 0};
    const std::vector<int> white{255, 255, 255};
    EXPECT_EQ(pixelAt(redacted.front(), 10, 20), black);
    EXPECT_EQ(pixelAt(redacted.front(), 109, 69), black);
    EXPECT_EQ(pixelAt(redacted.front(), 9, 20), white);
    EXPECT_EQ(pixelAt(redacted.front(), 110, 69), white);
    EXPECT_EQ(pixelAt(redacted.front(), 109, 70), white);
}

TEST_F(ImageTools, CropIsCheckedAgainstTheDisplayedSize)
{
    // Stored 300 x 100 with a quarter turn: shown 100 x 300.
    FileInfo turned = fileOf(test::makeOrientedJpeg(sources / "turned.jpg", 300, 100, 6), "image");
    // 100 x 250 fits the shown 100 x 300, although the stored width is 300.
    auto cropped = tool(turned, "crop", workspace.path(), {{"width", 100}, {"height", 250}}, token);
    EXPECT_EQ(imageSize(cropped.front()), (Size{100, 250}));
    TempFolder second;
    // A width of 250 would fit the stored 300 but exceeds the shown 100, so the crop fails; it
    // runs in a fresh workspace.
    EXPECT_EQ(failureOf([&] {
                  tool(turned, "crop", second.path(), {{"width", 250}, {"height", 50}}, token);
              }),
              "The rectangle must fit within the oriented image's width and height.");
}

TEST_F(ImageTools, TransparencyBecomesWhiteOnlyWhereTheFormatHasNone)
{
    // Four bands with sample value 0 and alpha 0 make a fully transparent picture.
    FileInfo clear = picture("clear.png", 20, 20, 4, 0, 0);
    image(clear.url, workspace / "result.jpg", {}, {}, workspace.path(), token);
    // JPEG has no alpha, so the transparent pixel must come out white; the floor of 250 allows for
    // JPEG loss.
    for (int sample : pixelAt(workspace / "result.jpg", 5, 5))
        EXPECT_GE(sample, 250);
    image(clear.url, workspace / "result.png", {}, {}, workspace.path(), token);
    // PNG keeps the alpha band, which stays 0 at the same pixel.
    EXPECT_EQ(pixelAt(workspace / "result.png", 5, 5).back(), 0) << "alpha kept";
}

TEST_F(ImageTools, ConvertsToModernFormats)
{
    FileInfo source = picture("picture.png", 64, 48, 3, 90);
    for (const char* extension : {"webp", "avif", "heic"}) {
        fs::path output = workspace / (std::string("result.") + extension);
        // Each format must be written and read back at the source's 64 x 48 size.
        image(source.url, output, {}, {}, workspace.path(), token);
        EXPECT_EQ(imageSize(output), (Size{64, 48})) << extension;
    }
}

TEST_F(ImageTools, MetadataReportsPagesOfAPdfAndPropertiesOfAnImage)
{
    FileInfo pdf = fileOf(test::makeNumberedPdf(sources / "three.pdf", 3), "pdf");
    // The metadata tool writes one JSON file; for a PDF it holds the page count, the type pdf and
    // the input's size in bytes.
    auto report = nlohmann::json::parse(test::readText(tool(pdf, "metadata", workspace.path(), {}, token).front()));
    EXPECT_EQ(report["pages"], 3);
    EXPECT_EQ(report["type"], "pdf");
    EXPECT_EQ(report["bytes"], fs::file_size(pdf.url));

    TempFolder second;
    auto properties = nlohmann::json::parse(
        test::readText(tool(picture("p.png", 33, 22), "metadata", second.path(), {}, token).front()));
    // For an image, the properties field is text that includes the width.
    EXPECT_NE(properties["properties"].get<std::string>().find("width = 33"), std::string::npos) << properties.dump();
}

TEST_F(ImageTools, PdfsAreCompressedByQpdfAndRefuseOtherTools)
{
    FileInfo pdf = fileOf(test::makeNumberedPdf(sources / "two.pdf", 2), "pdf");
    // Compressing a PDF gives one result under the -compressed name, with both pages kept.
    auto compressed = tool(pdf, "compress", workspace.path(), {}, token);
    ASSERT_EQ(compressed, std::vector<fs::path>{workspace / "result-compressed.pdf"});
    EXPECT_EQ(PdfDocument::open(compressed.front())->pageCount(), 2);
    // rotate is not offered for PDFs, and sharpen is not an image tool at all; each gets its own
    // message.
    EXPECT_EQ(failureOf([&] { tool(pdf, "rotate", workspace.path(), {}, token); }),
              "Use the page editor or a supported tool for this selection.");
    EXPECT_EQ(failureOf([&] { tool(picture("x.png", 8, 8), "sharpen", workspace.path(), {}, token); }),
              "This image tool is unavailable.");
}

TEST_F(ImageTools, CreatePdfMakesOnePagePerImage)
{
    auto pdf =
        combined({picture("a.png", 40, 30), picture("b.jpg", 30, 40)}, "create_pdf", workspace.path(), {}, token);
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_EQ(PdfDocument::open(pdf.front())->pageCount(), 2);
}

// A JPEG of ImageMagick's plasma (a photo-like picture that does not compress losslessly) at
// `dpi`, or stating no resolution when dpi is 0.
fs::path photo(const fs::path& path, int width, int height, int dpi, int seed)
{
    // The fixed seed makes the plasma picture the same on every run.
    std::vector<std::string> argv{
        "convert",       "-seed", std::to_string(seed), "-size", std::to_string(width) + "x" + std::to_string(height),
        "plasma:fractal"};
    // With a dpi the JPEG states pixels per inch; otherwise the unit is set to Undefined so no
    // resolution is stated.
    if (dpi > 0)
        argv.insert(argv.end(), {"-units", "PixelsPerInch", "-density", std::to_string(dpi)});
    else
        argv.insert(argv.end(), {"-units", "Undefined"});
    argv.push_back(path.string());
    const auto run = test::runProgram(argv);
    // A free function, so it throws instead of using a test assertion.
    if (run.exit != 0)
        throw std::runtime_error("convert failed: " + run.err);
    return path;
}

// The same JPEG with an EXIF segment whose only entry is the orientation (1 ... 8).
fs::path withOrientation(const fs::path& jpeg, const fs::path& path, std::uint8_t orientation)
{
    const std::vector<std::uint8_t> tiff{'M', 'M', 0, 42, 0, 0, 0,           8, 0, 1, 0x01, 0x12, 0,
                                         3,   0,   0, 0,  1, 0, orientation, 0, 0, 0, 0,    0,    0};
    // The APP1 length field counts itself (2 bytes), the six-byte Exif header and the TIFF data: 2
    // + 6 + 26 = 34. That fits in the low byte, so the high byte is 0.
    std::vector<std::uint8_t> segment{0xFF, 0xE1, 0, static_cast<std::uint8_t>(2 + 6 + tiff.size()), 'E', 'x', 'i',
                                      'f',  0,    0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    const std::string original = test::readText(jpeg);
    // The segment goes right after the first two bytes, the JPEG start marker, ahead of everything
    // the file already held.
    std::string bytes = original.substr(0, 2) + std::string(segment.begin(), segment.end()) + original.substr(2);
    return test::writeFile(path, bytes);
}

// Each page's size in points as pdfinfo gives it ("144 x 108; 216 x 288").
std::string pdfinfoPageSizes(const fs::path& pdf)
{
    // -f 1 -l 100 makes pdfinfo print a size line for each page up to the hundredth.
    const auto run = test::runProgram({"pdfinfo", "-f", "1", "-l", "100", pdf.string()});
    std::string sizes;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        // A line such as "Page    1 size: 144 x 108 pts" yields "144 x 108": the text after the
        // colon and its spaces, up to " pts".
        if (line.starts_with("Page") && line.find(" size:") != std::string::npos) {
            const auto from = line.find_first_not_of(' ', line.find(':') + 1);
            sizes += (sizes.empty() ? "" : "; ") + line.substr(from, line.find(" pts") - from);
        }
    }
    return sizes;
}

TEST_F(ImageTools, CreatePdfEmbedsPhotosAsTheyAreOnPagesOfTheirResolution)
{
    // Three resolutions: 300 dpi, 150 dpi and none stated. b's 450 x 600 pixels at 150 dpi make
    // 216 x 288 points.
    const std::vector<FileInfo> photos{fileOf(photo(sources / "a.jpg", 600, 450, 300, 1), "image"),
                                       fileOf(photo(sources / "b.jpg", 450, 600, 150, 2), "image"),
                                       fileOf(photo(sources / "c.jpg", 400, 300, 0, 3), "image")};
    // The sum of the input JPEGs' sizes, against which the PDF's size is bounded.
    std::uintmax_t jpegBytes = 0;
    for (const auto& file : photos)
        jpegBytes += fs::file_size(file.url);
    const auto pdf = combined(photos, "create_pdf", workspace.path(), {}, token);
    ASSERT_EQ(pdf, std::vector<fs::path>{workspace / "result.pdf"});

    // The photos' own bytes and a little PDF around them, not their pixels compressed again.
    EXPECT_LT(fs::file_size(pdf.front()), jpegBytes + 4096) << jpegBytes;
    // 600 pixels at 300 dpi are 144 points; a JPEG that states no resolution is taken at 72 dpi.
    EXPECT_EQ(pdfinfoPageSizes(pdf.front()), "144 x 108; 216 x 288; 400 x 300");
    // pdfimages -j writes JPEG-coded images out as their JPEG files, x-000.jpg first. Byte
    // equality with the inputs shows the photos were embedded untouched.
    const auto extracted = test::runProgram({"pdfimages", "-j", pdf.front().string(), (workspace / "x").string()});
    ASSERT_EQ(extracted.exit, 0) << extracted.err;
    EXPECT_EQ(test::readText(workspace / "x-000.jpg"), test::readText(photos[0].url));
    EXPECT_EQ(test::readText(workspace / "x-002.jpg"), test::readText(photos[2].url));
}

TEST_F(ImageTools, CreatePdfKeepsPngDataAndPixels)
{
    // No resolution is stated, so the 500 x 400 picture gives a 500 x 400 point page.
    const fs::path jpeg = photo(sources / "p.jpg", 500, 400, 0, 4);
    const fs::path png = sources / "p.png";
    ASSERT_EQ(test::runProgram({"convert", jpeg.string(), png.string()}).exit, 0);
    const auto pdf = combined({fileOf(png, "image")}, "create_pdf", workspace.path(), {}, token);
    ASSERT_EQ(pdf.size(), 1u);
    // The PDF may be only a small margin larger than the PNG, so the PNG data cannot have been
    // expanded.
    EXPECT_LT(fs::file_size(pdf.front()), fs::file_size(png) + 4096) << fs::file_size(png);
    EXPECT_EQ(pdfinfoPageSizes(pdf.front()), "500 x 400");
    ASSERT_EQ(test::runProgram({"pdfimages", "-png", pdf.front().string(), (workspace / "x").string()}).exit, 0);
    // compare -metric AE writes the count of differing pixels to stderr; its first word must be 0
    // for identical pixels.
    const auto difference =
        test::runProgram({"compare", "-metric", "AE", (workspace / "x-000.png").string(), png.string(), "null:"});
    EXPECT_EQ(difference.err.substr(0, difference.err.find(' ')), "0") << difference.err;
}

struct OrientationRow {
    const char* name;
    std::uint8_t orientation;
    const char* pageSize;
    // Where the stored picture's top-left corner (painted white) appears on the page.
    bool right;
    bool bottom;
};

void PrintTo(const OrientationRow& row, std::ostream* out)
{
    *out << row.name;
}

class CreatePdfOrientation : public ImageTools, public testing::WithParamInterface<OrientationRow> {};

TEST_P(CreatePdfOrientation, ShowsThePhotoUpright)
{
    const OrientationRow& row = GetParam();
    const fs::path stored = sources / "stored.jpg";
    // A black 200 x 100 picture at 144 dpi with a white 40 x 40 square at its stored top-left; at
    // 144 dpi it is 100 x 50 points.
    ASSERT_EQ(test::runProgram({"convert", "-size", "200x100", "xc:black", "-fill", "white", "-draw",
                                "rectangle 0,0 39,39", "-units", "PixelsPerInch", "-density", "144", stored.string()})
                  .exit,
              0);
    const fs::path turned = withOrientation(stored, sources / "turned.jpg", row.orientation);
    const auto pdf = combined({fileOf(turned, "image")}, "create_pdf", workspace.path(), {}, token);
    ASSERT_EQ(pdf.size(), 1u);
    // Orientations 5 to 8 swap width and height, so those pages are 50 x 100 points.
    EXPECT_EQ(pdfinfoPageSizes(pdf.front()), row.pageSize);
    // The page drawn at 144 dpi: one pixel per stored pixel.
    const Bitmap page = PdfDocument::open(pdf.front())->page(0)->render(2.0);
    // The sample sits 4 pixels in from the expected corner, inside the 40-pixel square. The far
    // sample on the same row at the opposite side must be black.
    const int x = row.right ? page.width() - 5 : 4;
    const int y = row.bottom ? page.height() - 5 : 4;
    const int farX = row.right ? 4 : page.width() - 5;
    // The index takes three bytes per pixel and reads the first sample of each.
    EXPECT_GT(page.data()[static_cast<std::size_t>(y) * page.stride() + static_cast<std::size_t>(x) * 3], 200);
    EXPECT_LT(page.data()[static_cast<std::size_t>(y) * page.stride() + static_cast<std::size_t>(farX) * 3], 50);
}

INSTANTIATE_TEST_SUITE_P(Rows, CreatePdfOrientation,
                         testing::Values(OrientationRow{"Upright", 1, "100 x 50", false, false},
                                         OrientationRow{"MirroredSideways", 2, "100 x 50", true, false},
                                         OrientationRow{"UpsideDown", 3, "100 x 50", true, true},
                                         OrientationRow{"MirroredUpsideDown", 4, "100 x 50", false, true},
                                         OrientationRow{"Transposed", 5, "50 x 100", false, false},
                                         OrientationRow{"TurnedClockwise", 6, "50 x 100", true, false},
                                         OrientationRow{"Transversed", 7, "50 x 100", true, true},
                                         OrientationRow{"TurnedAnticlockwise", 8, "50 x 100", false, true}),
                         test::RowName());

TEST_F(ImageTools, RecognizeReadsTextAndRefusesABlankImage)
{
    // Text drawn on an image is read back exactly, while a blank picture fails with the no-text
    // message.
    EXPECT_EQ(recognize(makeTextImage(sources / "hello.png", "Hello sorvane"), token), "Hello sorvane");
    EXPECT_EQ(failureOf([&] { recognize(picture("blank.png", 300, 100).url, token); }),
              "No text was recognized. Try a clearer image.");
}

} // namespace
} // namespace sorvane::universal
