// JPEG photos are decoded, scaled, turned upright and converted to sRGB without the image library.
// What comes out must be what the image library itself makes of the same photo (the vips tool's
// thumbnail and autorot): the same size to the pixel, the same picture within a small difference,
// the same upright pixels for every orientation tag.

#include "engine_fixtures.h"

#include "core/platform/bitmap.h"
#include "core/platform/image.h"
#include "core/platform/jpeg_encoder.h"
#include "support/named_rows.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace sorvane::test {
namespace {

void runTool(const std::vector<std::string>& argv)
{
    const ProgramResult run = runProgram(argv);
    ASSERT_EQ(run.exit, 0) << run.err;
}

// A picture with detail at every scale: smooth colour ramps, fine stripes and hard edges, no two
// quadrants alike (so a wrong turn or mirror shows).
Bitmap scene(int width, int height, int bands)
{
    Bitmap image(width, height, bands);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.data() + image.stride() * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool lower = y >= height / 2;
            const int stripe = ((x / 3 + y / 5) % 2) * 40;
            const int r = (255 * x) / std::max(1, width - 1);
            const int g = (255 * y) / std::max(1, height - 1);
            const int b = (right ? 200 : 30) + (lower ? 0 : stripe) - (lower && right ? 25 : 0);
            std::uint8_t* p = row + static_cast<std::size_t>(x * bands);
            if (bands == 1) {
                p[0] = static_cast<std::uint8_t>((r + g + b) / 3);
            } else {
                p[0] = static_cast<std::uint8_t>(r);
                p[1] = static_cast<std::uint8_t>(g);
                p[2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
            }
        }
    }
    return image;
}

// The scene as a JPEG at quality 95, with an Exif orientation tag when `orientation` is not 0.
fs::path writePhoto(const fs::path& path, int width, int height, int bands, int orientation = 0)
{
    std::vector<std::uint8_t> jpeg = encodeJpeg(scene(width, height, bands), 95);
    if (orientation != 0) {
        // An APP1 segment with one little-endian IFD entry: the orientation (tag 0x0112, SHORT).
        const std::vector<std::uint8_t> exif{0xFF,
                                             0xE1,
                                             0x00,
                                             0x22,
                                             'E',
                                             'x',
                                             'i',
                                             'f',
                                             0,
                                             0,
                                             'I',
                                             'I',
                                             0x2A,
                                             0x00,
                                             0x08,
                                             0x00,
                                             0x00,
                                             0x00,
                                             0x01,
                                             0x00,
                                             0x12,
                                             0x01,
                                             0x03,
                                             0x00,
                                             0x01,
                                             0x00,
                                             0x00,
                                             0x00,
                                             static_cast<std::uint8_t>(orientation),
                                             0x00,
                                             0x00,
                                             0x00,
                                             0x00,
                                             0x00,
                                             0x00,
                                             0x00};
        jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    }
    return writeFile(path, jpeg);
}

Bitmap pixelsOf(const fs::path& file)
{
    const auto source = ImageSource::open(file);
    if (!source)
        throw std::runtime_error("not an image: " + file.string());
    return source->decode(16384);
}

// Peak signal-to-noise ratio of two images of one size, in dB.
double psnr(const Bitmap& a, const Bitmap& b)
{
    double squares = 0;
    for (std::size_t i = 0; i < a.byteCount(); ++i) {
        const int d = int{a.data()[i]} - int{b.data()[i]};
        squares += static_cast<double>(d * d);
    }
    const double mean = squares / static_cast<double>(a.byteCount());
    return mean == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mean);
}

struct SizeRow {
    const char* name;
    const char* file;
    int width;
    int height;
    int bands;
    int bound;

    friend void PrintTo(const SizeRow& row, std::ostream* out) { *out << row.name; }
};

class PhotoResize : public testing::TestWithParam<SizeRow> {};

TEST_P(PhotoResize, MatchesTheImageLibrarysThumbnail)
{
    const SizeRow& row = GetParam();
    TempFolder folder;
    const fs::path photo = writePhoto(folder / row.file, row.width, row.height, row.bands);
    fs::copy_file(photo, folder / "whole.jpg");
    // The reference: the photo decoded whole (as a lossless copy, which the tool does not shrink
    // while loading) and reduced by the library. The tool reads brackets in a name as options.
    const fs::path plain = folder / "plain.png";
    runTool({"vips", "copy", (folder / "whole.jpg").string(), plain.string()});
    const fs::path reference = folder / "reference.png";
    runTool({"vips", "thumbnail", plain.string(), reference.string(), std::to_string(row.bound), "--size", "down"});
    fs::create_directory(folder / "out");
    const RunOutcome outcome = runEngine("resize", {photo}, {{"maxDimension", row.bound}}, folder / "out");
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    ASSERT_EQ(outcome.outputs.size(), 1u);
    EXPECT_EQ(outcome.outputs[0].filename(), fs::path(row.file).replace_extension(".png"));

    const Bitmap expected = pixelsOf(reference);
    const Bitmap resized = pixelsOf(outcome.outputs[0]);
    ASSERT_EQ(resized.width(), expected.width());
    ASSERT_EQ(resized.height(), expected.height());
    ASSERT_EQ(resized.bands(), expected.bands());
    EXPECT_GT(psnr(resized, expected), 37.0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PhotoResize,
    testing::Values(
        SizeRow{"Landscape", "photo.jpg", 4000, 3000, 3, 1600}, SizeRow{"OddSizes", "odd.jpg", 3001, 1999, 3, 1000},
        SizeRow{"Portrait", "portrait.jpg", 1999, 3001, 3, 640},
        SizeRow{"TallAndNarrow", "strip.jpg", 130, 4097, 3, 300}, SizeRow{"OnePixelLess", "near.jpg", 641, 480, 3, 640},
        SizeRow{"WithinTheBound", "small.jpg", 800, 600, 3, 1600}, SizeRow{"Grey", "scan.jpg", 2000, 1000, 1, 1600},
        // Kept at 20 MP: more than a photo decoded whole may have, so the library streams it.
        SizeRow{"LargeResultKeptWhole", "large.jpg", 5000, 4000, 3, 8000},
        SizeRow{"NameWithBracketsPercentAndLeadingDash", "-[50%] photo?.jpg", 1200, 900, 3, 500}),
    test::RowName());

// A photo of a circuit board: white tracks a few pixels apart and small red parts on green, JPEG
// with half-resolution colour. Decoded scaled too close to the result, such edges come out soft and
// fringed with colour, which the reduction after it cannot give back; the result must match the
// whole photo reduced by the image library.
class PhotoEdges : public testing::TestWithParam<int> {};

TEST_P(PhotoEdges, StayAsSharpAsTheWholePhotoReduced)
{
    const int bound = GetParam();
    TempFolder folder;
    std::string drawing = "stroke white stroke-width 1 ";
    for (int x = 5; x < 716; x += 7)
        drawing += "line " + std::to_string(x) + " 20 " + std::to_string(x) + " 200 ";
    drawing += "stroke none fill #d02020 ";
    for (int y = 240; y <= 420; y += 60) {
        for (int x = 10; x <= 700; x += 30)
            drawing += "rectangle " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(x + 12) + "," +
                       std::to_string(y + 20) + " ";
    }
    const fs::path photo = folder / "[board] 1.jpg";
    runTool({"convert", "-size", "720x480", "xc:#1a7a2a", "-draw", drawing, "-quality", "95", "-sampling-factor", "2x2",
             photo.string()});
    const fs::path plain = folder / "plain.png";
    runTool({"vips", "copy", photo.string(), plain.string()});
    const fs::path reference = folder / "reference.png";
    runTool({"vips", "thumbnail", plain.string(), reference.string(), std::to_string(bound), "--size", "down"});
    fs::create_directory(folder / "out");
    const RunOutcome outcome = runEngine("resize", {photo}, {{"maxDimension", bound}}, folder / "out");
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    ASSERT_EQ(outcome.outputs.size(), 1u);
    const Bitmap expected = pixelsOf(reference);
    const Bitmap resized = pixelsOf(outcome.outputs[0]);
    ASSERT_EQ(resized.width(), expected.width());
    ASSERT_EQ(resized.height(), expected.height());
    EXPECT_GT(psnr(resized, expected), 37.0) << "bound " << bound;
}

INSTANTIATE_TEST_SUITE_P(Bounds, PhotoEdges, testing::Values(360, 300, 225, 180));

class PhotoOrientation : public testing::TestWithParam<int> {};

TEST_P(PhotoOrientation, ComesOutAsTheImageLibraryTurnsIt)
{
    const int orientation = GetParam();
    TempFolder folder;
    const fs::path photo = writePhoto(folder / "turned.jpg", 64, 40, 3, orientation);
    const fs::path reference = folder / "reference.png";
    runTool({"vips", "autorot", photo.string(), reference.string()});
    fs::create_directory(folder / "out");
    // Within the bound: only turned, so the pixels are the decoder's own on both sides.
    const RunOutcome outcome = runEngine("resize", {photo}, {{"maxDimension", 100}}, folder / "out");
    ASSERT_FALSE(outcome.failure) << *outcome.failure;

    const Bitmap expected = pixelsOf(reference);
    const Bitmap upright = pixelsOf(outcome.outputs.at(0));
    ASSERT_EQ(upright.width(), expected.width());
    ASSERT_EQ(upright.height(), expected.height());
    int farthest = 0;
    for (std::size_t i = 0; i < upright.byteCount(); ++i)
        farthest = std::max(farthest, std::abs(int{upright.data()[i]} - int{expected.data()[i]}));
    EXPECT_LE(farthest, 2);
}

INSTANTIATE_TEST_SUITE_P(Tags, PhotoOrientation, testing::Range(1, 9));

TEST(PhotoResizeDamage, APhotoCutShortDecodesAsFarAsItGoes)
{
    TempFolder folder;
    const fs::path whole = writePhoto(folder / "whole.jpg", 1200, 800, 3);
    std::vector<std::uint8_t> bytes = readBytes(whole);
    bytes.resize(bytes.size() / 2);
    const fs::path cut = writeFile(folder / "cut.jpg", bytes);
    fs::create_directory(folder / "out");
    const RunOutcome outcome = runEngine("resize", {cut}, {{"maxDimension", 600}}, folder / "out");
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    const Bitmap resized = pixelsOf(outcome.outputs.at(0));
    EXPECT_EQ(resized.width(), 600);
    EXPECT_EQ(resized.height(), 400);
    // The top half is the picture; the part that was never stored is flat grey.
    const Bitmap reference = pixelsOf(whole);
    EXPECT_NEAR(resized.data()[0], reference.data()[0], 12);
    const std::uint8_t* bottom = resized.data() + resized.stride() * 390 + 3 * 300;
    EXPECT_NEAR(bottom[0], 128, 4);
    EXPECT_NEAR(bottom[1], 128, 4);
    EXPECT_NEAR(bottom[2], 128, 4);
}

// A progressive photo whose last scan is damaged (its spectral range starts after it ends) cannot
// be decoded, although its header and first scans read: the job fails with the decoding text, and
// neither the PNG nor any part of it is left in the destination.
TEST(PhotoResizeDamage, APhotoDamagedInItsLastScanFailsAndLeavesNothing)
{
    TempFolder folder;
    const fs::path whole = writePhoto(folder / "whole.jpg", 1200, 800, 3);
    const fs::path progressive = folder / "progressive.jpg";
    runTool({"vips", "copy", whole.string(), progressive.string() + "[interlace]"});
    std::vector<std::uint8_t> bytes = readBytes(progressive);
    std::size_t scan = 0;
    for (std::size_t at = 2; at + 5 < bytes.size(); ++at) {
        if (bytes[at] == 0xff && bytes[at + 1] == 0xda)
            scan = at;
    }
    ASSERT_GT(scan, bytes.size() / 4) << "a progressive file has several scans";
    const std::size_t spectrum = scan + 5 + 2 * std::size_t{bytes[scan + 4]}; // after the component list
    ASSERT_LT(spectrum + 1, bytes.size());
    bytes[spectrum] = 60;
    bytes[spectrum + 1] = 1;
    const fs::path damaged = writeFile(folder / "-[damaged] 50%.jpg", bytes);
    fs::create_directory(folder / "out");
    const RunOutcome outcome = runEngine("resize", {damaged}, {{"maxDimension", 600}}, folder / "out");
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(*outcome.failure, "Could not decode the image. Use a dimension between 16 and 16,384 pixels.");
    EXPECT_TRUE(outcome.outputs.empty());
    EXPECT_TRUE(fs::is_empty(folder / "out"));
}

} // namespace
} // namespace sorvane::test
