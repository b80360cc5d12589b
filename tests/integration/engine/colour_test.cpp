// Colour management: photos tagged with a wide-gamut RGB profile (Display P3) or a press CMYK
// profile keep their look when converted. The written PNG and JPEG carry no profile, so their
// pixels must be the sRGB conversion of the tagged pixels: within a small colour difference of
// what libvips's own transform (the vips tool) makes of them.

#include "engine_fixtures.h"

#include "core/platform/bitmap.h"
#include "core/platform/image.h"
#include "core/platform/pdf_document.h"
#include "support/named_rows.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace sorvane::test {
namespace {

// Runs the vips command-line tool, which writes the tagged photos and their references.
void runTool(const std::vector<std::string>& argv)
{
    const ProgramResult run = runProgram(argv);
    ASSERT_EQ(run.exit, 0) << run.err;
}

constexpr int patchSize = 40;
// Saturated red, green and blue, a skin tone and a dark teal: where a wrong profile shows most.
constexpr std::array<std::array<std::uint8_t, 3>, 5> patches{
    {{220, 30, 40}, {40, 190, 60}, {30, 60, 210}, {225, 170, 140}, {20, 90, 100}}};

// An sRGB PNG of vertical colour patches, each patchSize pixels wide.
fs::path makePatches(const fs::path& path)
{
    Bitmap image(patchSize * static_cast<int>(patches.size()), patchSize, 3);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const auto& colour = patches[static_cast<std::size_t>(x / patchSize)];
            std::uint8_t* pixel =
                image.data() + image.stride() * static_cast<std::size_t>(y) + 3 * static_cast<std::size_t>(x);
            std::copy(colour.begin(), colour.end(), pixel);
        }
    }
    writeFile(path, encodeImage(image, ImageFormat::png, 1.0));
    return path;
}

struct Lab {
    double l, a, b;
};

// CIE L*a*b* (D65) of an 8-bit sRGB colour.
Lab toLab(const std::uint8_t* rgb)
{
    double linear[3];
    for (int i = 0; i < 3; ++i) {
        const double c = rgb[i] / 255.0;
        linear[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    const double x = (0.4124 * linear[0] + 0.3576 * linear[1] + 0.1805 * linear[2]) / 0.95047;
    const double y = 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
    const double z = (0.0193 * linear[0] + 0.1192 * linear[1] + 0.9505 * linear[2]) / 1.08883;
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double deltaE(const Lab& p, const Lab& q)
{
    return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b);
}

// The pixels of an image file, or of the first page of a PDF drawn at one pixel per point.
Bitmap pixelsOf(const fs::path& file)
{
    if (file.extension() == ".pdf")
        return PdfDocument::open(file)->page(0)->render(1.0);
    const auto source = ImageSource::open(file);
    if (!source)
        throw std::runtime_error("not an image: " + file.string());
    return source->decode(16384);
}

// The colour at the middle of each patch.
std::vector<Lab> patchColours(const fs::path& file)
{
    const Bitmap image = pixelsOf(file);
    std::vector<Lab> colours;
    for (std::size_t i = 0; i < patches.size(); ++i) {
        const int x = static_cast<int>((2 * i + 1) * static_cast<std::size_t>(image.width()) / (2 * patches.size()));
        const int y = image.height() / 2;
        colours.push_back(toLab(image.data() + image.stride() * static_cast<std::size_t>(y) +
                                static_cast<std::size_t>(x * image.bands())));
    }
    return colours;
}

struct ColourRow {
    const char* name;
    const char* profile; // the vips tool's name or file of the profile the photo is tagged with
    const char* action;
    channel::Map options;

    friend void PrintTo(const ColourRow& row, std::ostream* out) { *out << row.name; }
};

class ColourProfile : public testing::TestWithParam<ColourRow> {};

TEST_P(ColourProfile, KeepsTheLookOfATaggedPhoto)
{
    const ColourRow& row = GetParam();
    TempFolder folder;
    const fs::path patchesPng = makePatches(folder / "patches.png");
    // The photo as a phone or a press workflow would write it: pixels in the profile's space, the
    // profile embedded.
    const fs::path photo = folder / "photo.jpg";
    runTool({"vips", "icc_transform", patchesPng.string(), photo.string() + "[Q=95]", row.profile, "--input-profile",
             "srgb", "--intent", "perceptual"});
    // The reference: the same pixels turned into sRGB by the vips tool, from the embedded profile.
    const fs::path reference = folder / "reference.png";
    runTool(
        {"vips", "icc_transform", photo.string(), reference.string(), "srgb", "--embedded", "--intent", "perceptual"});
    fs::create_directory(folder / "out");
    const RunOutcome outcome = runEngine(row.action, {photo}, row.options, folder / "out");
    ASSERT_FALSE(outcome.failure) << *outcome.failure;

    const std::vector<Lab> expected = patchColours(reference);
    const std::vector<Lab> converted = patchColours(outcome.outputs.at(0));
    for (std::size_t i = 0; i < patches.size(); ++i)
        EXPECT_LT(deltaE(converted[i], expected[i]), 2.5) << "patch " << i;
}

const char* const pressCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

INSTANTIATE_TEST_SUITE_P(Rows, ColourProfile,
                         testing::Values(ColourRow{"DisplayP3ToPng", "p3", "image_png", {}},
                                         ColourRow{"DisplayP3ToJpeg", "p3", "image_jpeg", {}},
                                         ColourRow{"DisplayP3Resized", "p3", "resize", {{"maxDimension", 100}}},
                                         ColourRow{"PressCmykToPng", pressCmyk, "image_png", {}},
                                         ColourRow{"PressCmykToJpeg", pressCmyk, "image_jpeg", {}},
                                         ColourRow{"PressCmykResized", pressCmyk, "resize", {{"maxDimension", 100}}},
                                         ColourRow{"DisplayP3InAPdf", "p3", "images_pdf", {}}),
                         test::RowName());

} // namespace
} // namespace sorvane::test
