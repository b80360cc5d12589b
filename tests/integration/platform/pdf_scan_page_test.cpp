// Pages that are scans: a page whose only mark is one JPEG shown at its own resolution is decoded
// (or handed back as its JPEG data) instead of drawn. Every page here is checked against MuPDF's
// own drawing of it (the same page rendered on a transparent background, which is always drawn),
// and the JPEG data against ImageMagick's reading of it.

#include "core/platform/jpeg_encoder.h"
#include "core/platform/pdf_document.h"
#include "support/fixtures.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// A 96 x 64 JPEG of soft colour clouds with grain, made by ImageMagick in `colourspace` (sRGB,
// Gray, CMYK) at `quality`.
std::string makeScan(const fs::path& folder, const std::string& colourspace, int quality)
{
    const fs::path path = folder / ("scan-" + colourspace + "-" + std::to_string(quality) + ".jpg");
    const auto made =
        test::runProgram({"convert", "-seed", "7", "-size", "96x64", "plasma:", "-attenuate", "0.4", "+noise",
                          "Gaussian", "-colorspace", colourspace, "-quality", std::to_string(quality), path.string()});
    if (made.exit != 0)
        throw std::runtime_error("convert failed: " + made.err);
    const std::vector<std::uint8_t> bytes = test::readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A one-page PDF with a 48 x 32 point media box: the JPEG as image Im0 in `colourSpace`, the
// content as given, Helvetica as F1, and `pageEntries` added to the page dictionary.
std::vector<std::uint8_t> scanPdf(const std::string& jpeg, const std::string& colourSpace, const std::string& content,
                                  const std::string& pageEntries = "", const std::string& imageEntries = "")
{
    return test::rawPdfBytes(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 48 32] " + pageEntries +
             " /Resources << /XObject << /Im0 4 0 R >> /Font << /F1 6 0 R >> >> /Contents 5 0 R >>",
         test::pdfStream("/Type /XObject /Subtype /Image /Width 96 /Height 64 /BitsPerComponent 8 /ColorSpace " +
                             colourSpace + " /Filter /DCTDecode " + imageEntries,
                         jpeg),
         test::pdfStream("", content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        "/Root 1 0 R");
}

PdfDocument openBytes(const std::vector<std::uint8_t>& bytes)
{
    std::optional<PdfDocument> document = PdfDocument::open(bytes);
    if (!document)
        throw std::runtime_error("fixture PDF did not open");
    return *document;
}

// The page drawn by MuPDF on a transparent background, flattened onto white: every pixel of these
// pages is either fully covered or not at all, so the flattening is exact.
std::vector<std::uint8_t> drawnOnWhite(const PdfPage& page, double scale)
{
    const Bitmap drawn = page.render(scale, PdfBackground::transparent);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(drawn.byteCount() / 4 * 3);
    for (std::size_t i = 0; i < drawn.byteCount(); i += 4) {
        const std::uint8_t alpha = drawn.data()[i + 3];
        EXPECT_TRUE(alpha == 0 || alpha == 255) << "partly covered pixel " << i / 4;
        for (std::size_t k = 0; k < 3; ++k)
            rgb.push_back(alpha == 0 ? std::uint8_t{255} : drawn.data()[i + k]);
    }
    return rgb;
}

std::vector<std::uint8_t> samples(const Bitmap& bitmap)
{
    return std::vector<std::uint8_t>(bitmap.data(), bitmap.data() + bitmap.byteCount());
}

// The pixels ImageMagick reads from a JPEG, as 8-bit RGB.
std::vector<std::uint8_t> readByImageMagick(const fs::path& folder, const std::vector<std::uint8_t>& jpeg)
{
    const fs::path path = test::writeFile(folder / "read.jpg", jpeg);
    const fs::path raw = folder / "read.rgb";
    const auto read = test::runProgram({"convert", path.string(), "-depth", "8", ("rgb:" + raw.string())});
    if (read.exit != 0)
        throw std::runtime_error("convert failed: " + read.err);
    return test::readBytes(raw);
}

double meanError(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    return sum / static_cast<double>(a.size());
}

std::string identifiedQuality(const fs::path& folder, const std::vector<std::uint8_t>& jpeg)
{
    const fs::path path = test::writeFile(folder / "quality.jpg", jpeg);
    return test::runProgram({"identify", "-format", "%Q", path.string()}).out;
}

TEST(PdfScanPage, EachPageLooksAsMuPdfDrawsItAndOnlyPlainScansComeBackAsTheirData)
{
    const TempFolder folder;
    const std::string rgb = makeScan(folder.path(), "sRGB", 75);
    const std::string grey = makeScan(folder.path(), "Gray", 75);
    const std::string cmyk = makeScan(folder.path(), "CMYK", 75);
    const std::string whole = "q 48 0 0 32 0 0 cm /Im0 Do Q";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> pdf;
        double scale;
        bool plainScan; // handed back as its JPEG data
        bool damaged = false;
    };
    const std::vector<Case> cases{
        {"colour scan", scanPdf(rgb, "/DeviceRGB", whole), 2.0, true},
        {"grey scan", scanPdf(grey, "/DeviceGray", whole), 2.0, true},
        {"scan under invisible text", scanPdf(rgb, "/DeviceRGB", whole + " BT 3 Tr /F1 12 Tf 2 10 Td (Hidden) Tj ET"),
         2.0, true},
        {"scan at another resolution", scanPdf(rgb, "/DeviceRGB", whole), 1.0, false},
        {"scan on a quarter-turned page", scanPdf(rgb, "/DeviceRGB", whole, "/Rotate 90"), 2.0, false},
        {"scan upside down", scanPdf(rgb, "/DeviceRGB", "q 48 0 0 -32 0 32 cm /Im0 Do Q"), 2.0, false},
        {"scan shifted by a pixel", scanPdf(rgb, "/DeviceRGB", "q 48 0 0 32 0.5 0 cm /Im0 Do Q"), 2.0, false},
        {"clipped scan", scanPdf(rgb, "/DeviceRGB", "q 0 0 24 32 re W n " + whole + " Q"), 2.0, false},
        {"scan with text over it", scanPdf(rgb, "/DeviceRGB", whole + " BT /F1 12 Tf 2 10 Td (Hi) Tj ET"), 2.0, false},
        {"scan with inverted samples", scanPdf(rgb, "/DeviceRGB", whole, "", "/Decode [1 0 1 0 1 0]"), 2.0, false},
        {"CMYK scan", scanPdf(cmyk, "/DeviceCMYK", whole), 2.0, false},
        // Handed back, but its data does not copy: drawn instead (see pageImage).
        {"scan with damaged data", scanPdf(rgb.substr(0, rgb.size() / 2), "/DeviceRGB", whole), 2.0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfDocument document = openBytes(c.pdf);
        const PdfPage page = *document.page(0);
        const std::vector<std::uint8_t> expected = drawnOnWhite(page, c.scale);
        const Bitmap rendered = page.render(c.scale);
        EXPECT_EQ(rendered.bands(), 3);
        EXPECT_TRUE(samples(rendered) == expected) << "render() differs from MuPDF's drawing";

        const std::variant<Bitmap, PdfPage::ScanJpeg> either = page.renderOrScanJpeg(c.scale);
        ASSERT_EQ(std::holds_alternative<PdfPage::ScanJpeg>(either), c.plainScan);
        if (const auto* scan = std::get_if<PdfPage::ScanJpeg>(&either)) {
            EXPECT_EQ(scan->width, rendered.width());
            EXPECT_EQ(scan->height, rendered.height());
            if (c.damaged) {
                EXPECT_FALSE(requantiseJpeg(scan->bytes, scan->width, scan->height, 90));
                continue;
            }
            const std::vector<std::uint8_t> read = readByImageMagick(folder.path(), scan->bytes);
            EXPECT_TRUE(read == expected) << "the JPEG data does not read as the page shows";
        } else {
            EXPECT_TRUE(samples(std::get<Bitmap>(either)) == expected);
        }
    }
}

TEST(PdfScanPage, RequantisingKeepsCoarserStepsAndTakesQualitysWhereTheDataIsFiner)
{
    const TempFolder folder;
    struct Case {
        const char* name;
        const char* colourspace;
        int sourceQuality;
        int quality;
        bool samePixels; // every step of the data is at least the quality's
        const char* identified;
    };
    const std::vector<Case> cases{
        {"colour, coarser data kept", "sRGB", 75, 90, true, "75"},
        {"grey, coarser data kept", "Gray", 60, 90, true, "60"},
        {"colour, finer data requantised", "sRGB", 98, 50, false, "50"},
        {"grey, finer data requantised", "Gray", 95, 40, false, "40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = makeScan(folder.path(), c.colourspace, c.sourceQuality);
        const std::vector<std::uint8_t> bytes(source.begin(), source.end());
        const std::optional<std::vector<std::uint8_t>> out = requantiseJpeg(bytes, 96, 64, c.quality);
        ASSERT_TRUE(out);
        EXPECT_TRUE(jpegHeaderReads(*out));
        EXPECT_EQ(identifiedQuality(folder.path(), *out), c.identified);
        const std::vector<std::uint8_t> before = readByImageMagick(folder.path(), bytes);
        const std::vector<std::uint8_t> after = readByImageMagick(folder.path(), *out);
        ASSERT_EQ(before.size(), after.size());
        if (c.samePixels) {
            EXPECT_TRUE(before == after);
        } else {
            // Coarser steps move the pixels, but no further than encoding the decoded pixels at
            // that quality does.
            Bitmap decoded(96, 64, 3);
            std::copy(before.begin(), before.end(), decoded.data());
            const std::vector<std::uint8_t> encoded = readByImageMagick(folder.path(), encodeJpeg(decoded, c.quality));
            const double moved = meanError(before, after);
            EXPECT_GT(moved, 0.0);
            EXPECT_LE(moved, meanError(before, encoded));
            EXPECT_LT(out->size(), bytes.size());
        }
    }
}

TEST(PdfScanPage, RequantisingRefusesWhatItCannotCopy)
{
    const TempFolder folder;
    const std::string rgb = makeScan(folder.path(), "sRGB", 75);
    const std::string cmyk = makeScan(folder.path(), "CMYK", 75);
    const auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        int width;
        int height;
    };
    const std::vector<Case> cases{
        {"CMYK", bytes(cmyk), 96, 64},
        {"another size than the page's", bytes(rgb), 64, 96},
        {"cut short", bytes(rgb.substr(0, rgb.size() / 2)), 96, 64},
        {"not a JPEG", bytes("%PDF-1.4 not an image"), 96, 64},
        {"nothing", {}, 96, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(requantiseJpeg(c.data, c.width, c.height, 90));
    }
    EXPECT_THROW(requantiseJpeg(bytes(rgb), 96, 64, 0), std::invalid_argument);
}

} // namespace
} // namespace sorvane
