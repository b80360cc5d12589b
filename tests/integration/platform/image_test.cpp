/*
 * Integration tests of image recognition, decoding and encoding, with libvips as the independent
 * reference. ImageSource::open takes a path or bytes and reports type, extension, stored size and
 * frame count, and decode turns the source into an upright Bitmap whose longer side stays within a
 * bound. Output from encodeImage, encodePng, encodeJpeg and PngRowWriter is read back through
 * libvips and compared pixel by pixel, or against libjpeg's usual writer. The byte checks
 * pngStructureReads, jpegHeaderReads and readPngHeader are compared with libvips's own verdict on
 * intact and damaged files, whose fixtures are written into a temporary folder per test.
 */
#include "core/platform/image.h"

#include "core/platform/jpeg_encoder.h"
#include "core/platform/platform_error.h"
#include "core/platform/png_encoder.h"
#include "core/platform/png_header.h"
#include "support/fixtures.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <vips/vips.h>
#include <zlib.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace sorvane {
namespace {

using test::TempFolder;
using namespace std::string_view_literals;

// Drops the reference that a libvips call handed out, so a VipsPtr releases its image once.
struct Unref {
    void operator()(VipsImage* image) const noexcept { g_object_unref(image); }
};
using VipsPtr = std::unique_ptr<VipsImage, Unref>;

class ImageTest : public ::testing::Test {
protected:
    // Starts libvips once for the suite, before any test creates images; if that fails, the suite
    // stops.
    static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("test_platform_integration"), 0); }

    // A solid colour image, optionally with alpha, made by libvips.
    static VipsPtr solid(int width, int height, std::vector<double> colour)
    {
        VipsImage* black = nullptr;
        // vips_black makes an all-zero image with one band per colour entry; vips_linear with
        // multiplier 1 then adds the colour as an offset and casts to 8 bits, so {10, 200, 30}
        // puts those values in every pixel.
        EXPECT_EQ(vips_black(&black, width, height, "bands", static_cast<int>(colour.size()), nullptr), 0);
        VipsPtr base(black);
        std::vector<double> ones(colour.size(), 1.0);
        VipsImage* coloured = nullptr;
        EXPECT_EQ(vips_linear(base.get(), &coloured, ones.data(), colour.data(), static_cast<int>(colour.size()),
                              "uchar", TRUE, nullptr),
                  0);
        // Marking three or more bands as sRGB and fewer as black and white makes savers treat the
        // image as colour or as grey.
        coloured->Type = colour.size() >= 3 ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W;
        return VipsPtr(coloured);
    }

    // A bitmap whose left half is one colour and right half another.
    static Bitmap halves(int width, int height, std::array<std::uint8_t, 4> left, std::array<std::uint8_t, 4> right)
    {
        // Pixels with x below width / 2 take left, so a width of 40 gives columns 0 to 19 the left
        // colour; each row starts stride bytes after the previous one.
        Bitmap bitmap(width, height, 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::memcpy(bitmap.data() + bitmap.stride() * static_cast<std::size_t>(y) +
                                static_cast<std::size_t>(x * 4),
                            (x < width / 2 ? left : right).data(), 4);
            }
        }
        return bitmap;
    }

    static const std::uint8_t* pixel(const Bitmap& bitmap, int x, int y)
    {
        // Address of the first band of pixel (x, y), with bands bytes per pixel and stride bytes
        // per row.
        return bitmap.data() + bitmap.stride() * static_cast<std::size_t>(y) +
               static_cast<std::size_t>(x * bitmap.bands());
    }

    static void save(VipsImage* image, const std::filesystem::path& path, const char* options = "")
    {
        // The options are appended to the file name in libvips's bracket syntax, as in
        // "a.heic[compression=hevc]"; on failure, the assertion returns from save only and prints
        // libvips's error buffer.
        ASSERT_EQ(vips_image_write_to_file(image, (path.string() + options).c_str(), nullptr), 0)
            << vips_error_buffer();
    }

    TempFolder dir;
};

// Collects libvips's informational log lines while alive.
class VipsLog {
public:
    VipsLog()
    {
        // Receives the VIPS domain's info and debug messages while the object lives; the
        // destructor removes the handler, so record never receives a destroyed this.
        handler_ =
            g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG), record, this);
    }
    ~VipsLog() { g_log_remove_handler("VIPS", handler_); }
    std::string text()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }

private:
    // record runs on whichever thread logs, so the mutex keeps its appends apart from the copy
    // that text() takes.
    static void record(const gchar*, GLogLevelFlags, const gchar* message, gpointer self)
    {
        auto* log = static_cast<VipsLog*>(self);
        std::lock_guard<std::mutex> lock(log->mutex_);
        log->text_ += message;
        log->text_ += '\n';
    }
    guint handler_ = 0;
    std::mutex mutex_;
    std::string text_;
};

TEST_F(ImageTest, RecognisesTypesWithPreferredExtensions)
{
    struct Row {
        const char* name;
        const char* file;
        const char* options;
        const char* identifier;
        const char* extension;
        int bands; // decoded: GIF always comes with alpha
    };
    // Every format is written from the same 64 x 48 picture and must be recognised by content,
    // with its stored size and one image, both from the file and from its bytes.
    const Row rows[] = {
        {"png", "a.png", "", "public.png", "png", 3},
        {"jpeg", "a.jpg", "", "public.jpeg", "jpeg", 3},
        {"tiff", "a.tif", "", "public.tiff", "tiff", 3},
        {"webp", "a.webp", "", "org.webmproject.webp", "webp", 3},
        {"gif", "a.gif", "", "com.compuserve.gif", "gif", 4},
        {"heic", "a.heic", "[compression=hevc]", "public.heic", "heic", 3},
        {"avif", "a.avif", "[compression=av1]", "public.avif", "avif", 3},
        {"bmp", "a.bmp", "[format=bmp]", "com.microsoft.bmp", "bmp", 3},
        {"extension does not matter", "photo.dat", "", "public.png", "png", 3},
    };
    VipsPtr image = solid(64, 48, {10, 200, 30});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = dir / row.file;
        // PNG content is copied under a .dat name, so the type has to come from the bytes and not
        // from the extension.
        if (std::string(row.name) == "extension does not matter") {
            save(image.get(), dir / "real.png");
            std::filesystem::copy_file(dir / "real.png", path);
        } else if (std::string(row.name) == "bmp") {
            // BMP is written through libvips's ImageMagick saver with an explicit format.
            ASSERT_EQ(vips_magicksave(image.get(), path.c_str(), "format", "bmp", nullptr), 0) << vips_error_buffer();
        } else {
            save(image.get(), path, row.options);
        }
        std::optional<ImageSource> source = ImageSource::open(path);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->typeIdentifier(), row.identifier);
        EXPECT_EQ(source->preferredExtension(), row.extension);
        EXPECT_EQ(source->pixelSize().width, 64);
        EXPECT_EQ(source->pixelSize().height, 48);
        EXPECT_EQ(source->imageCount(), 1);
        // The same from memory.
        std::optional<ImageSource> fromBytes = ImageSource::open(test::readBytes(path));
        ASSERT_TRUE(fromBytes);
        EXPECT_EQ(fromBytes->typeIdentifier(), row.identifier);
        // A bound of 16384 exceeds 64, so decoding keeps the full size and only the band count is
        // tested.
        const Bitmap decoded = fromBytes->decode(16384);
        EXPECT_EQ(decoded.width(), 64);
        EXPECT_EQ(decoded.bands(), row.bands);
    }
}

TEST_F(ImageTest, OtherContentIsNoImage)
{
    // None of these is a whole raster image: a PDF, an SVG drawing, plain text, and a file that
    // starts with the letters "BM" but holds nothing after them; a missing file and empty bytes
    // must also give no source.
    test::writeFile(dir / "doc.pdf", test::numberedPdfBytes(1));
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>";
    test::writeFile(dir / "drawing.svg", std::vector<std::uint8_t>(svg.begin(), svg.end()));
    const std::string text = "just text\n";
    test::writeFile(dir / "note.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    test::writeFile(dir / "fake.bmp", std::vector<std::uint8_t>{'B', 'M', 0, 0, 0});

    EXPECT_FALSE(ImageSource::open(dir / "doc.pdf"));
    EXPECT_FALSE(ImageSource::open(dir / "drawing.svg"));
    EXPECT_FALSE(ImageSource::open(dir / "note.txt"));
    EXPECT_FALSE(ImageSource::open(dir / "fake.bmp"));
    EXPECT_FALSE(ImageSource::open(dir / "missing.png"));
    EXPECT_FALSE(ImageSource::open(std::span<const std::uint8_t>()));
    EXPECT_EQ(countImages(test::readBytes(dir / "note.txt")), 0);
}

TEST_F(ImageTest, CountsFramesAndPages)
{
    // Three 10 x 10 frames stacked in one tall image.
    VipsPtr strip = solid(10, 30, {0, 0, 255});
    // With a page height of 10, the 30-pixel-tall image is saved as three 10 x 10 GIF frames or
    // TIFF pages, which imageCount must count.
    vips_image_set_int(strip.get(), "page-height", 10);
    save(strip.get(), dir / "anim.gif");
    save(strip.get(), dir / "pages.tif");
    std::optional<ImageSource> gif = ImageSource::open(dir / "anim.gif");
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->imageCount(), 3);
    std::optional<ImageSource> tiff = ImageSource::open(dir / "pages.tif");
    ASSERT_TRUE(tiff);
    EXPECT_EQ(tiff->imageCount(), 3);
}

TEST_F(ImageTest, OrientationTagIsAppliedWhenDecoding)
{
    // Stored 40 x 20, red on the left and blue on the right; orientation 6 means "turn a quarter
    // clockwise to show", so upright it is 20 x 40 with red on top.
    const Bitmap stored = halves(40, 20, {255, 0, 0, 255}, {0, 0, 255, 255});
    // stored is wrapped as a four-band image and its first three bands are extracted, because the
    // JPEG saved below has no alpha; vips_image_new_from_memory does not copy, so stored must
    // outlive these images.
    VipsImage* wrapped = vips_image_new_from_memory(stored.data(), stored.byteCount(), 40, 20, 4, VIPS_FORMAT_UCHAR);
    ASSERT_NE(wrapped, nullptr);
    VipsPtr rgba(wrapped);
    VipsImage* rgb = nullptr;
    ASSERT_EQ(vips_extract_band(rgba.get(), &rgb, 0, "n", 3, nullptr), 0);
    VipsPtr image(rgb);
    image->Type = VIPS_INTERPRETATION_sRGB;
    VipsImage* copied = nullptr;
    // The copy gets its own metadata, so the orientation tag is set on it and not on the image it
    // came from.
    ASSERT_EQ(vips_copy(image.get(), &copied, nullptr), 0);
    VipsPtr tagged(copied);
    vips_image_set_int(tagged.get(), VIPS_META_ORIENTATION, 6);
    save(tagged.get(), dir / "turned.jpg", "[Q=95]");

    std::optional<ImageSource> source = ImageSource::open(dir / "turned.jpg");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->pixelSize().width, 40); // the stored size
    EXPECT_EQ(source->pixelSize().height, 20);
    const Bitmap upright = source->decode(16384);
    ASSERT_EQ(upright.width(), 20);
    ASSERT_EQ(upright.height(), 40);
    // In the upright 20 x 40 result, (10, 5) lies in the top half and must be red, and (10, 35) in
    // the bottom half must be blue; the limits leave room for JPEG's loss.
    EXPECT_GT(pixel(upright, 10, 5)[0], 200);
    EXPECT_LT(pixel(upright, 10, 5)[2], 60);
    EXPECT_GT(pixel(upright, 10, 35)[2], 200);
    EXPECT_LT(pixel(upright, 10, 35)[0], 60);

    // The same when the decoder shrinks while loading.
    VipsImage* larger = nullptr;
    // Nearest-neighbour enlargement by 10 gives a stored 400 x 200 image, 200 x 400 when upright;
    // bounding the longer side to 100 gives 50 x 100, with red still on top.
    ASSERT_EQ(vips_resize(tagged.get(), &larger, 10.0, "kernel", VIPS_KERNEL_NEAREST, nullptr), 0);
    VipsPtr large(larger);
    vips_image_set_int(large.get(), VIPS_META_ORIENTATION, 6);
    save(large.get(), dir / "turned-large.jpg", "[Q=95]");
    const Bitmap small = ImageSource::open(dir / "turned-large.jpg")->decode(100);
    ASSERT_EQ(small.width(), 50);
    ASSERT_EQ(small.height(), 100);
    EXPECT_GT(pixel(small, 25, 10)[0], 200);
    EXPECT_GT(pixel(small, 25, 90)[2], 200);
}

TEST_F(ImageTest, DecodeBoundsTheLongerSide)
{
    struct Row {
        const char* name;
        int width;
        int height;
        int bound;
        int expectedWidth;
        int expectedHeight;
        const char* decodedSize; // what the JPEG decoder produced before scaling; empty: not checked
    };
    // The first two rows both reach 2000 x 1500 in the decoder, at half and at a quarter of their
    // size, and are then scaled to 1600 x 1200; with a bound of 8000, nothing shrinks.
    const Row rows[] = {
        {"photo decoded at half size", 4000, 3000, 1600, 1600, 1200, "2000 x 1500"},
        {"large photo decoded at a quarter", 8000, 6000, 1600, 1600, 1200, "2000 x 1500"},
        {"photo within the bound keeps its size", 4000, 3000, 8000, 4000, 3000, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Files are named by width alone, and a file already written is reused.
        const auto path = dir / (std::to_string(row.width) + ".jpg");
        if (!std::filesystem::exists(path)) {
            save(solid(row.width, row.height, {120, 130, 140}).get(), path);
        }
        std::optional<ImageSource> source = ImageSource::open(path);
        ASSERT_TRUE(source);
        // The log is set up after opening, so it holds only what decode produces.
        VipsLog log;
        const Bitmap decoded = source->decode(row.bound);
        EXPECT_EQ(decoded.width(), row.expectedWidth);
        EXPECT_EQ(decoded.height(), row.expectedHeight);
        if (*row.decodedSize != '\0') {
            // The decoder scaled while decoding; the full-size image was never decoded.
            const std::string full = "input size is " + std::to_string(row.width) + " x " + std::to_string(row.height);
            // libvips logs "input size is" with the size the loader delivered: the reduced size
            // must appear, and the full size must never appear.
            EXPECT_NE(log.text().find(std::string("input size is ") + row.decodedSize), std::string::npos)
                << log.text();
            EXPECT_EQ(log.text().find(full), std::string::npos) << log.text();
        }
        // A bound of zero is refused rather than giving an empty bitmap.
        EXPECT_THROW(source->decode(0), std::invalid_argument);
    }
}

TEST_F(ImageTest, HeaderReadDecodesNoPixels)
{
    // A PNG header claiming 30,000 x 30,000 RGB pixels (2.7 GB decoded) followed by a few bytes of
    // image data only: the header reads at once; decoding it would fail.
    auto crc = [](const std::vector<std::uint8_t>& chunk) {
        // Bitwise CRC-32 over a chunk's type and data, which PNG stores after each chunk.
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::uint8_t byte : chunk) {
            c ^= byte;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
        }
        return c ^ 0xFFFFFFFFu;
    };
    auto be32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    };
    // A chunk is its data length in big-endian order, the four-letter type, the data, and the CRC
    // of type plus data.
    auto chunk = [&](std::vector<std::uint8_t>& out, const char* type, std::vector<std::uint8_t> data) {
        be32(out, static_cast<std::uint32_t>(data.size()));
        std::vector<std::uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        be32(out, crc(body));
    };
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    be32(header, 30000);
    be32(header, 30000);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00});
    test::writeFile(dir / "huge.png", png);

    const auto start = std::chrono::steady_clock::now();
    // Only open is timed, so the measurement shows that opening reads the header and not the pixel
    // data.
    std::optional<ImageSource> source = ImageSource::open(dir / "huge.png");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(source);
    EXPECT_EQ(source->typeIdentifier(), "public.png");
    EXPECT_EQ(source->pixelSize().width, 30000);
    EXPECT_EQ(source->pixelSize().height, 30000);
    EXPECT_LT(elapsed, std::chrono::seconds(5)); // only the header is read: decoding all of it takes far longer
    // libvips's high-water mark counts tracked memory for the whole process since start-up, so it
    // stays under 64 MiB only if no test in the run allocated anything near a full decode.
    EXPECT_LT(vips_tracked_get_mem_highwater(), 64 * 1024 * 1024);
}

TEST_F(ImageTest, PngKeepsAlphaAndJpegIsWhiteWhereTransparent)
{
    // The left half is fully transparent black, and the right half is opaque with red 200.
    const Bitmap image = halves(64, 32, {0, 0, 0, 0}, {200, 0, 0, 255});

    const auto png = encodeImage(image, ImageFormat::png, 0.9);
    EXPECT_EQ(countImages(png), 1);
    std::optional<ImageSource> pngSource = ImageSource::open(png);
    ASSERT_TRUE(pngSource);
    EXPECT_EQ(pngSource->typeIdentifier(), "public.png");
    const Bitmap pngBack = pngSource->decode(16384);
    ASSERT_EQ(pngBack.bands(), 4);
    // PNG is lossless and keeps alpha: the transparent side stays at 0, and the opaque side
    // returns its exact values.
    EXPECT_EQ(pixel(pngBack, 5, 5)[3], 0);
    EXPECT_EQ(pixel(pngBack, 50, 5)[0], 200);
    EXPECT_EQ(pixel(pngBack, 50, 5)[3], 255);

    const auto jpeg = encodeImage(image, ImageFormat::jpeg, 1.5); // above 1 encodes as 1
    EXPECT_EQ(countImages(jpeg), 1);
    std::optional<ImageSource> jpegSource = ImageSource::open(jpeg);
    ASSERT_TRUE(jpegSource);
    EXPECT_EQ(jpegSource->typeIdentifier(), "public.jpeg");
    const Bitmap jpegBack = jpegSource->decode(16384);
    // JPEG has no alpha, so the transparent half comes back white, with every band at least 250,
    // and the red half stays red within JPEG's loss.
    ASSERT_EQ(jpegBack.bands(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(pixel(jpegBack, 5, 5)[k], 250) << k;
    }
    EXPECT_GT(pixel(jpegBack, 50, 5)[0], 180);
    EXPECT_LT(pixel(jpegBack, 50, 5)[1], 30);
}

TEST_F(ImageTest, JpegQualityChangesSize)
{
    // A linear congruential generator with a fixed seed fills the bitmap with the top byte of each
    // state, so every run encodes the same bytes; noise compresses poorly, which lets quality show
    // in the size.
    Bitmap noise(256, 256, 3);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < noise.byteCount(); ++i) {
        state = state * 1664525u + 1013904223u;
        noise.data()[i] = static_cast<std::uint8_t>(state >> 24);
    }
    const auto low = encodeImage(noise, ImageFormat::jpeg, 0.1);
    const auto high = encodeImage(noise, ImageFormat::jpeg, 0.95);
    // Quality 0.1 must give less than half the bytes of quality 0.95.
    EXPECT_LT(low.size() * 2, high.size());
    // A negative quality still encodes; jpegQuality below maps it to 1.
    EXPECT_EQ(countImages(encodeImage(noise, ImageFormat::jpeg, -1.0)), 1);
}

TEST_F(ImageTest, FlattenOntoWhite)
{
    // The left half is transparent black, and the right half is blue at alpha 128 of 255.
    const Bitmap image = halves(8, 2, {0, 0, 0, 0}, {0, 0, 255, 128});
    const Bitmap flat = flattenOntoWhite(image);
    ASSERT_EQ(flat.bands(), 3);
    // Transparent pixels become pure white; at alpha 128, red is 255 * (1 - 128 / 255), about 127,
    // and blue is 255 * 128 / 255 + 255 * 127 / 255 = 255.
    EXPECT_EQ(pixel(flat, 1, 0)[0], 255);
    EXPECT_EQ(pixel(flat, 1, 0)[2], 255);
    EXPECT_NEAR(pixel(flat, 6, 0)[0], 127, 2);
    EXPECT_EQ(pixel(flat, 6, 0)[2], 255);
}

TEST_F(ImageTest, GreyAndSixteenBitImagesDecodeToRgb8)
{
    // A one-band grey of 77 and a 16-bit RGB red must both decode to three 8-bit bands; the bound
    // of 100 exceeds 20, so the size is kept.
    VipsPtr grey = solid(20, 10, {77});
    save(grey.get(), dir / "grey.png");
    VipsImage* wide = nullptr;
    VipsPtr colour = solid(20, 10, {255, 0, 0});
    ASSERT_EQ(vips_colourspace(colour.get(), &wide, VIPS_INTERPRETATION_RGB16, nullptr), 0);
    VipsPtr sixteen(wide);
    save(sixteen.get(), dir / "deep.png");

    const Bitmap g = ImageSource::open(dir / "grey.png")->decode(100);
    EXPECT_EQ(g.bands(), 3);
    EXPECT_NEAR(pixel(g, 3, 3)[1], 77, 1);
    const Bitmap d = ImageSource::open(dir / "deep.png")->decode(100);
    EXPECT_EQ(d.bands(), 3);
    EXPECT_GT(pixel(d, 3, 3)[0], 250);
    EXPECT_LT(pixel(d, 3, 3)[1], 5);
}

// The raw samples libvips reads back from PNG bytes, in the bands the file stores.
std::vector<std::uint8_t> pngSamples(const std::vector<std::uint8_t>& png, int& bands)
{
    // Bytes libvips cannot read give an empty vector and leave bands unchanged; otherwise the
    // decoded samples are copied out packed, and libvips's buffer is freed with g_free.
    VipsPtr image(vips_image_new_from_buffer(png.data(), png.size(), "", nullptr));
    if (!image)
        return {};
    bands = image->Bands;
    std::size_t size = 0;
    std::unique_ptr<void, decltype(&g_free)> data(vips_image_write_to_memory(image.get(), &size), g_free);
    const auto* bytes = static_cast<const std::uint8_t*>(data.get());
    return {bytes, bytes + size};
}

struct PngRow {
    const char* name;
    int bands;
    bool grey;       // red, green and blue equal in every pixel
    int storedBands; // what the file holds
};

class PngEncoding : public ::testing::TestWithParam<PngRow> {};

// Noise rows, rows equal to the one above and smooth gradients, so that rows are written both
// unfiltered and as differences to the row above.
TEST_P(PngEncoding, ReadsBackToTheSamePixels)
{
    const PngRow row = GetParam();
    // The image is an odd 97 x 61. Rows with y % 3 == 0 hold noise, the others the gradient x * 2
    // + y, which wraps at 256. Colour bands add 40 per band index to the value, and the alpha band
    // holds 255 minus the value.
    Bitmap image(97, 61, row.bands);
    std::uint32_t seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* line = image.data() + static_cast<std::size_t>(y) * image.stride();
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525U + 1013904223U;
            const auto noise = static_cast<std::uint8_t>(seed >> 24);
            const auto smooth = static_cast<std::uint8_t>(x * 2 + y);
            const std::uint8_t value = y % 3 == 0 ? noise : smooth;
            for (int b = 0; b < row.bands; ++b) {
                const bool alpha = b == row.bands - 1 && (row.bands == 2 || row.bands == 4);
                line[x * row.bands + b] = alpha ? static_cast<std::uint8_t>(255 - value)
                                                : static_cast<std::uint8_t>(row.grey ? value : value + 40 * b);
            }
        }
    }
    const auto png = encodeImage(image, ImageFormat::png, 0.9);
    EXPECT_EQ(countImages(png), 1);
    int bands = 0;
    const std::vector<std::uint8_t> samples = pngSamples(png, bands);
    ASSERT_EQ(bands, row.storedBands);
    // The encoder may store fewer bands, but the pixel count must not change: the sample count
    // times the given bands equals the given bytes times the stored bands.
    ASSERT_EQ(samples.size() * static_cast<std::size_t>(row.bands),
              image.byteCount() * static_cast<std::size_t>(bands));
    const std::size_t pixels = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* original = image.data() + i * static_cast<std::size_t>(row.bands);
        const std::uint8_t* back = samples.data() + i * static_cast<std::size_t>(bands);
        ASSERT_EQ(back[0], original[0]) << "pixel " << i;
        // For GreyHeldAsRgba, two bands are stored: back[0] is checked against the original red,
        // and back[1] against the original alpha at original[3].
        if (bands != row.bands) {
            // Grey stored in one band (two with alpha) for the same picture.
            ASSERT_EQ(back[bands - 1], original[row.bands - 1]) << "pixel " << i;
        } else {
            ASSERT_EQ(std::memcmp(back, original, static_cast<std::size_t>(bands)), 0) << "pixel " << i;
        }
    }
}

// GreyHeldAsRgb and GreyHeldAsRgba show that three or four bands with equal red, green and blue
// are stored as one or two.
INSTANTIATE_TEST_SUITE_P(Rows, PngEncoding,
                         ::testing::Values(PngRow{"Grey", 1, true, 1}, PngRow{"GreyAlpha", 2, true, 2},
                                           PngRow{"Colour", 3, false, 3}, PngRow{"ColourAlpha", 4, false, 4},
                                           PngRow{"GreyHeldAsRgb", 3, true, 1}, PngRow{"GreyHeldAsRgba", 4, true, 2}),
                         [](const ::testing::TestParamInfo<PngRow>& row) { return std::string(row.param.name); });

struct RowWriterRow {
    const char* name;
    int width;
    int height;
    int bands;
    int colourFrom; // the first row whose red, green and blue differ; the height for none
    int storedBands;
};

class PngRowWriting : public ::testing::TestWithParam<RowWriterRow> {};

// Rows given one at a time come back from libvips exactly as they were, grey ones packed into
// fewer bands as long as every row is grey. The rows are noise, repeats of the row above and
// runs of one value, so that both filters and the run-length matches are taken; 700 x 300 of
// noise needs more than one IDAT chunk.
TEST_P(PngRowWriting, ReadsBackToExactlyTheRowsGiven)
{
    const RowWriterRow row = GetParam();
    // Rows with y % 4 == 1 hold runs of 16 equal values (x / 16), rows with y % 4 == 2 are
    // overwritten by the row above once filled, and the others are noise. Alpha is 255 minus the
    // value, and red, green and blue differ by 40 per band only from row colourFrom on.
    Bitmap image(row.width, row.height, row.bands);
    std::uint32_t seed = 99;
    for (int y = 0; y < row.height; ++y) {
        std::uint8_t* line = image.data() + static_cast<std::size_t>(y) * image.stride();
        for (int x = 0; x < row.width; ++x) {
            seed = seed * 1664525U + 1013904223U;
            const std::uint8_t value =
                y % 4 == 1 ? static_cast<std::uint8_t>(x / 16) : static_cast<std::uint8_t>(seed >> 24);
            for (int b = 0; b < row.bands; ++b) {
                const bool alpha = b == 3 || (row.bands == 2 && b == 1);
                const bool colour = y >= row.colourFrom && b > 0 && !alpha;
                line[x * row.bands + b] = alpha ? static_cast<std::uint8_t>(255 - value)
                                                : static_cast<std::uint8_t>(colour ? value + 40 * b : value);
            }
        }
        if (y % 4 == 2) // the row above again
            std::memcpy(line, line - image.stride(), image.stride());
    }
    // The writer takes rows one call at a time, starting from 0, and finish returns the whole file
    // once every row is in.
    PngRowWriter writer(row.width, row.height, row.bands);
    for (int y = 0; y < row.height; ++y)
        writer.addRow(image, y);
    const std::vector<std::uint8_t> png = writer.finish();
    EXPECT_TRUE(pngStructureReads(png));
    int bands = 0;
    const std::vector<std::uint8_t> samples = pngSamples(png, bands);
    ASSERT_EQ(bands, row.storedBands);
    const std::size_t pixels = static_cast<std::size_t>(row.width) * static_cast<std::size_t>(row.height);
    ASSERT_EQ(samples.size(), pixels * static_cast<std::size_t>(bands));
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* original = image.data() + i * static_cast<std::size_t>(row.bands);
        const std::uint8_t* back = samples.data() + i * static_cast<std::size_t>(bands);
        ASSERT_EQ(back[0], original[0]) << "pixel " << i;
        // The first band and the last band, which is alpha or the grey value again, must match;
        // every band is compared only when the band count did not change.
        ASSERT_EQ(back[bands - 1], original[row.bands - 1]) << "pixel " << i;
        if (bands == row.bands) {
            ASSERT_EQ(std::memcmp(back, original, static_cast<std::size_t>(bands)), 0) << "pixel " << i;
        }
    }
}

// GreyHeldAsRgbaUntilTheLastRow turns to colour in its last row only and so keeps four bands,
// because grey packing holds only when every row is grey; OneColumn stays grey throughout and
// packs to one band.
INSTANTIATE_TEST_SUITE_P(
    Rows, PngRowWriting,
    ::testing::Values(RowWriterRow{"Colour", 700, 300, 3, 0, 3}, RowWriterRow{"ColourAlpha", 97, 61, 4, 0, 4},
                      RowWriterRow{"Grey", 97, 61, 1, 61, 1}, RowWriterRow{"GreyAlpha", 97, 61, 2, 61, 2},
                      RowWriterRow{"GreyHeldAsRgb", 97, 61, 3, 61, 1},
                      RowWriterRow{"GreyHeldAsRgbaUntilTheLastRow", 97, 61, 4, 60, 4},
                      RowWriterRow{"GreyHeldAsRgbUntilRowTen", 700, 300, 3, 10, 3},
                      RowWriterRow{"OneRow", 1600, 1, 3, 0, 3}, RowWriterRow{"OneColumn", 1, 1600, 3, 1600, 1},
                      RowWriterRow{"OnePixel", 1, 1, 3, 0, 3}),
    [](const ::testing::TestParamInfo<RowWriterRow>& row) { return std::string(row.param.name); });

TEST(PngRowWriterOrder, RowsOutOfOrderOrMissingAreRefused)
{
    Bitmap image(8, 4, 3);
    std::memset(image.data(), 0, image.byteCount());
    PngRowWriter writer(8, 4, 3);
    // Each of these must throw std::logic_error: row 1 before row 0, a bitmap 5 rows high instead
    // of 4 given as row 1, and finish while rows 1 to 3 are still missing.
    EXPECT_THROW(writer.addRow(image, 1), std::logic_error);
    writer.addRow(image, 0);
    EXPECT_THROW(writer.addRow(Bitmap(8, 5, 3), 1), std::logic_error);
    EXPECT_THROW(writer.finish(), std::logic_error);
}

// What libvips decodes from JPEG bytes: the bands the file stores, their samples and the chroma
// subsampling libjpeg read from the header.
struct DecodedJpeg {
    int bands = 0;
    std::string subsampling;
    std::vector<std::uint8_t> samples;
};

DecodedJpeg decodeJpeg(const std::vector<std::uint8_t>& jpeg)
{
    // Bytes libvips cannot read give zero bands and no samples; subsampling stays empty when the
    // header has no such field.
    DecodedJpeg decoded;
    VipsPtr image(vips_image_new_from_buffer(jpeg.data(), jpeg.size(), "", nullptr));
    if (!image)
        return decoded;
    decoded.bands = image->Bands;
    const char* subsampling = nullptr;
    if (vips_image_get_string(image.get(), "jpeg-chroma-subsample", &subsampling) == 0)
        decoded.subsampling = subsampling;
    std::size_t size = 0;
    std::unique_ptr<void, decltype(&g_free)> data(vips_image_write_to_memory(image.get(), &size), g_free);
    const auto* bytes = static_cast<const std::uint8_t*>(data.get());
    decoded.samples.assign(bytes, bytes + size);
    return decoded;
}

struct JpegRow {
    const char* name;
    int bands;
    bool grey;       // red, green and blue equal in every pixel
    int storedBands; // components in the file
    const char* subsampling;
};

class JpegEncoding : public ::testing::TestWithParam<JpegRow> {
protected:
    // This suite does not derive from ImageTest, so it starts libvips itself.
    static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("test_platform_integration"), 0); }
};

// libjpeg's usual writer as libvips drives it (accurate integer DCT, 4:2:0) at quality 90: the
// reference for size and fidelity.
std::vector<std::uint8_t> referenceJpeg(const Bitmap& image)
{
    // The copy gives libvips its own pixels; the encoded buffer is freed by owned after it is
    // copied into the vector, and any failure gives empty bytes, which the test's ASSERT catches.
    VipsPtr wrapped(vips_image_new_from_memory_copy(image.data(), image.byteCount(), image.width(), image.height(),
                                                    image.bands(), VIPS_FORMAT_UCHAR));
    void* data = nullptr;
    std::size_t size = 0;
    if (!wrapped || vips_jpegsave_buffer(wrapped.get(), &data, &size, "Q", 90, "subsample_mode",
                                         VIPS_FOREIGN_SUBSAMPLE_ON, nullptr) != 0)
        return {};
    std::unique_ptr<void, decltype(&g_free)> owned(data, g_free);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return {bytes, bytes + size};
}

// Mean difference per sample between a picture and its decoded JPEG (its first band where the
// file holds grey).
double meanError(const Bitmap& image, const DecodedJpeg& back)
{
    // Only the stored bands are compared: for GreyHeldAsRgb, stored is 1, so each pixel
    // contributes its first band alone, and the sum is divided by 240 * 160 * 1.
    const std::size_t pixels = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
    const auto bands = static_cast<std::size_t>(image.bands());
    const auto stored = static_cast<std::size_t>(back.bands);
    double error = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        for (std::size_t b = 0; b < stored; ++b)
            error += std::abs(int{image.data()[i * bands + b]} - int{back.samples[i * stored + b]});
    }
    return error / static_cast<double>(pixels * stored);
}

// A page-like picture (white paper, dark strokes, a smooth tint) at quality 0.9: it reads back
// nearly as faithfully as libjpeg's usual writer makes it at quality 90 and takes no more bytes; grey
// pictures have one component, colour ones chroma at 4:2:0; a lower quality makes a smaller file.
TEST_P(JpegEncoding, IsAsFaithfulAndNoLargerThanTheUsualWriterAtQuality90)
{
    const JpegRow row = GetParam();
    // The image is 240 x 160. Rows where (y / 8) % 3 == 1 hold dark strokes of 30, broken where (x
    // / 5) % 4 == 3; elsewhere a tint of 255 - (x + y) / 8 falls by one every 8 steps. In colour,
    // red is the value, green two thirds of it plus 20, and blue a third plus 40.
    Bitmap image(240, 160, row.bands);
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* line = image.data() + static_cast<std::size_t>(y) * image.stride();
        for (int x = 0; x < image.width(); ++x) {
            const bool stroke = (y / 8) % 3 == 1 && (x / 5) % 4 != 3;
            const auto value = static_cast<std::uint8_t>(stroke ? 30 : 255 - (x + y) / 8);
            for (int b = 0; b < row.bands; ++b)
                line[x * row.bands + b] = static_cast<std::uint8_t>(row.grey ? value : value * (3 - b) / 3 + 20 * b);
        }
    }
    const std::vector<std::uint8_t> jpeg = encodeImage(image, ImageFormat::jpeg, 0.9);
    EXPECT_TRUE(jpegHeaderReads(jpeg));
    EXPECT_EQ(countImages(jpeg), 1);
    const DecodedJpeg back = decodeJpeg(jpeg);
    ASSERT_EQ(back.bands, row.storedBands);
    EXPECT_EQ(back.subsampling, row.subsampling);
    ASSERT_EQ(back.samples.size() * static_cast<std::size_t>(row.bands),
              image.byteCount() * static_cast<std::size_t>(back.bands));

    const std::vector<std::uint8_t> reference = referenceJpeg(image);
    const DecodedJpeg referenceBack = decodeJpeg(reference);
    ASSERT_FALSE(referenceBack.samples.empty());
    // The output may exceed the reference size by at most 2%, which is reference.size() / 50.
    EXPECT_LE(jpeg.size(), reference.size() + reference.size() / 50);
    // The fast DCT rounds a little more than the accurate one.
    EXPECT_LE(meanError(image, back), meanError(image, referenceBack) * 1.5);
    EXPECT_LT(encodeImage(image, ImageFormat::jpeg, 0.5).size(), jpeg.size());
}

INSTANTIATE_TEST_SUITE_P(Rows, JpegEncoding,
                         ::testing::Values(JpegRow{"Grey", 1, true, 1, "4:4:4"},
                                           JpegRow{"GreyHeldAsRgb", 3, true, 1, "4:4:4"},
                                           JpegRow{"Colour", 3, false, 3, "4:2:0"}),
                         [](const ::testing::TestParamInfo<JpegRow>& row) { return std::string(row.param.name); });

// A grey page held as RGB becomes one grey component with the very same values: every grey
// level in its own flat 8 x 8 block comes back unchanged at quality 1.
TEST_F(ImageTest, JpegOfRgbGreyKeepsEveryLevelExactly)
{
    // The image is 128 x 128 in 8 x 8 blocks. Each block's level is (y / 8) * 16 + x / 8, from 0
    // to 255, one block per level; block row 2, column 3 holds 35. At quality 1.0 every decoded
    // sample must equal the original's red byte.
    Bitmap image(16 * 8, 16 * 8, 3);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const auto level = static_cast<std::uint8_t>((y / 8) * 16 + x / 8);
            std::memset(image.data() + static_cast<std::size_t>(y) * image.stride() + static_cast<std::size_t>(x) * 3,
                        level, 3);
        }
    }
    const DecodedJpeg back = decodeJpeg(encodeImage(image, ImageFormat::jpeg, 1.0));
    ASSERT_EQ(back.bands, 1);
    ASSERT_EQ(back.samples.size(), static_cast<std::size_t>(image.width() * image.height()));
    for (std::size_t i = 0; i < back.samples.size(); ++i)
        ASSERT_EQ(back.samples[i], image.data()[3 * i]) << "pixel " << i;
}

// A PNG file's type and size come from its chunks without the image library; every answer must be
// the image library's own: the same size for what it reads, no image for what it refuses (such
// files are handed to it and get its verdict, so inspection keeps its texts for them).
TEST_F(ImageTest, PngHeaderAnswersAsTheImageLibraryDoes)
{
    // chunk builds a chunk with zlib's crc32, and ihdr fills in width, height, depth, colour type
    // and three zero fields.
    const auto chunk = [](std::string_view type, std::string_view data) {
        std::string bytes;
        const auto bigEndian = [&bytes](std::uint32_t value) {
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes += static_cast<char>((value >> shift) & 0xff);
        };
        bigEndian(static_cast<std::uint32_t>(data.size()));
        const std::string body = std::string(type) + std::string(data);
        bytes += body;
        bigEndian(static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
        return bytes;
    };
    const auto ihdr = [&chunk](std::uint32_t width, std::uint32_t height, int depth, int colourType) {
        std::string fields;
        for (const std::uint32_t value : {width, height})
            for (int shift = 24; shift >= 0; shift -= 8)
                fields += static_cast<char>((value >> shift) & 0xff);
        fields += {static_cast<char>(depth), static_cast<char>(colourType), 0, 0, 0};
        return chunk("IHDR", fields);
    };
    // An RGB image of one grey row after another, compressed by zlib.
    const auto idat = [&chunk](int width, int height) {
        const std::string raw = [&] {
            std::string rows;
            // Each row is filter byte 0 followed by width * 3 equal bytes.
            for (int y = 0; y < height; ++y)
                rows += '\0' + std::string(static_cast<std::size_t>(width) * 3, '\x80');
            return rows;
        }();
        std::vector<Bytef> packed(compressBound(static_cast<uLong>(raw.size())));
        uLongf size = static_cast<uLongf>(packed.size());
        EXPECT_EQ(
            compress(packed.data(), &size, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size())),
            Z_OK);
        return chunk("IDAT", std::string_view(reinterpret_cast<const char*>(packed.data()), size));
    };
    const std::string signature = "\x89PNG\r\n\x1a\n";
    const std::string end = chunk("IEND", "");
    const std::string rgb = signature + ihdr(4, 3, 8, 2) + idat(4, 3) + end;
    std::string badHeaderChecksum = rgb;
    // 8 signature bytes, 8 bytes of IHDR length and type and 13 of IHDR data put IHDR's CRC at
    // offset 29, and + 3 flips its last byte.
    badHeaderChecksum[8 + 8 + 13 + 3] ^= 1;
    std::string badTextChecksum = signature + ihdr(4, 3, 8, 2) + chunk("tEXt", "a\0b"sv) + idat(4, 3) + end;
    // After the signature and the 25-byte IHDR chunk come 8 bytes of tEXt length and type and its
    // 3 data bytes, so + 3 again reaches the last byte of tEXt's CRC.
    badTextChecksum[8 + 25 + 8 + 3 + 3] ^= 1;

    struct Row {
        const char* name;
        std::string bytes;   // empty: libvips writes the file with `options`
        const char* options; // for libvips's PNG writer
        bool readHere;       // the header is read without the image library
    };
    // readHere says whether readPngHeader answers by itself; every file, read here or not, must
    // get the same verdict and size from ImageSource as from libvips.
    const Row rows[] = {
        {"RGB, written by libvips", "", "", true},
        {"grey 1-bit", "", "[bitdepth=1]", true},
        {"palette", "", "[palette,bitdepth=8]", true},
        {"interlaced", "", "[interlace]", true},
        {"16-bit with alpha", "", "[bitdepth=16]", true},
        {"RGB with text, written here", signature + ihdr(4, 3, 8, 2) + chunk("tEXt", "Title\0Q3"sv) + idat(4, 3) + end,
         "", true},
        {"header checksum wrong", badHeaderChecksum, "", false},
        {"text checksum wrong", badTextChecksum, "", false},
        {"unknown critical chunk", signature + ihdr(4, 3, 8, 2) + chunk("ABCD", "x") + idat(4, 3) + end, "", false},
        {"palette image without PLTE", signature + ihdr(4, 3, 8, 3) + idat(4, 3) + end, "", false},
        {"IEND before the image data", signature + ihdr(4, 3, 8, 2) + end, "", false},
        {"cut inside IHDR", rgb.substr(0, 20), "", false},
        {"bit depth 3", signature + ihdr(4, 3, 3, 2) + idat(4, 3) + end, "", false},
        {"palette of bit depth 0", signature + ihdr(4, 3, 0, 3) + chunk("PLTE", "\0\0\0"sv) + idat(4, 3) + end, "",
         false},
        {"zero width", signature + ihdr(0, 3, 8, 2) + idat(1, 3) + end, "", false},
        {"wider than inspection takes", signature + ihdr(20'000, 2, 8, 2) + idat(20'000, 2) + end, "", false},
    };
    VipsPtr colour = solid(40, 30, {10, 200, 30});
    VipsPtr alpha = solid(40, 30, {10, 200, 30, 128});
    VipsPtr grey = solid(40, 30, {200});
    // A true 16-bit image for the 16-bit file: asked for 16 bits, the library's writer reads an 8-bit
    // image's rows as if they were twice as long, past the end of its buffer.
    VipsPtr deep = [&alpha] {
        VipsImage* scaled = nullptr;
        // Scaling by 257 maps 0 to 255 onto 0 to 65535 (255 * 257 = 65535); the result is cast to
        // unsigned 16-bit and marked RGB16.
        const double factor = 257;
        const double offset = 0;
        EXPECT_EQ(vips_linear(alpha.get(), &scaled, &factor, &offset, 1, nullptr), 0);
        VipsPtr wide(scaled);
        VipsImage* cast = nullptr;
        EXPECT_EQ(vips_cast(wide.get(), &cast, VIPS_FORMAT_USHORT, nullptr), 0);
        cast->Type = VIPS_INTERPRETATION_RGB16;
        return VipsPtr(cast);
    }();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = dir / (std::string(row.name) + ".png");
        if (row.bytes.empty()) {
            const std::string_view options = row.options;
            // 1-bit files are written from the grey image, 16-bit files from deep, and the rest
            // from colour.
            save(options.find("bitdepth=1]") != std::string_view::npos   ? grey.get()
                 : options.find("bitdepth=16") != std::string_view::npos ? deep.get()
                                                                         : colour.get(),
                 path, row.options);
        } else {
            test::writeFile(path, row.bytes);
        }

        // libvips's own open is the expected verdict; vips_error_clear drops the errors it leaves
        // for refused files, so they do not appear in later messages.
        VipsImage* opened = vips_image_new_from_file(path.c_str(), nullptr);
        VipsPtr expected(opened);
        vips_error_clear();
        const std::optional<PngHeader> header = readPngHeader(path);
        EXPECT_EQ(header.has_value(), row.readHere);
        const std::optional<ImageSource> source = ImageSource::open(path);
        // ImageSource must open exactly the files libvips opens, and the sizes from it and from a
        // header read here must equal libvips's.
        ASSERT_EQ(source.has_value(), expected != nullptr);
        if (!expected)
            continue;
        EXPECT_EQ(source->typeIdentifier(), "public.png");
        EXPECT_EQ(source->preferredExtension(), "png");
        EXPECT_EQ(source->pixelSize().width, vips_image_get_width(expected.get()));
        EXPECT_EQ(source->pixelSize().height, vips_image_get_height(expected.get()));
        if (header) {
            EXPECT_EQ(header->width, vips_image_get_width(expected.get()));
            EXPECT_EQ(header->height, vips_image_get_height(expected.get()));
        }
    }
}

// The read-back checks that stand in for opening the result with the image library: the bytes
// as written pass; cut short, damaged or of the other format they fail.
TEST(EncodedImageChecks, RejectDamagedBytes)
{
    Bitmap image(64, 48, 3);
    // The pattern i * 7 % 251 gives the files varied, repeatable content.
    for (std::size_t i = 0; i < image.byteCount(); ++i)
        image.data()[i] = static_cast<std::uint8_t>(i * 7 % 251);
    const std::vector<std::uint8_t> png = encodePng(image);
    const std::vector<std::uint8_t> jpeg = encodeJpeg(image, 90);
    EXPECT_TRUE(pngStructureReads(png));
    EXPECT_TRUE(jpegHeaderReads(jpeg));

    const auto cut = [](std::vector<std::uint8_t> bytes, std::size_t keep) {
        bytes.resize(keep);
        return bytes;
    };
    const auto flipped = [](std::vector<std::uint8_t> bytes, std::size_t at) {
        bytes[at] ^= 0x40;
        return bytes;
    };
    // The IEND chunk is 12 bytes (zero length, type and CRC), so cutting 12 bytes removes exactly
    // that chunk.
    EXPECT_FALSE(pngStructureReads(cut(png, png.size() - 12))) << "IEND missing";
    EXPECT_FALSE(pngStructureReads(cut(png, png.size() / 2))) << "cut inside IDAT";
    EXPECT_FALSE(pngStructureReads(flipped(png, png.size() / 2))) << "IDAT damaged";
    // IHDR's data starts at 8 + 8 = 16, so byte 18 lies inside the width field.
    EXPECT_FALSE(pngStructureReads(flipped(png, 18))) << "IHDR damaged";
    std::vector<std::uint8_t> trailing = png;
    trailing.push_back(0);
    EXPECT_FALSE(pngStructureReads(trailing)) << "bytes after IEND";
    EXPECT_FALSE(pngStructureReads(jpeg));
    EXPECT_FALSE(pngStructureReads({}));

    EXPECT_FALSE(jpegHeaderReads(cut(jpeg, 20))) << "cut inside the header";
    EXPECT_FALSE(jpegHeaderReads(png));
    EXPECT_FALSE(jpegHeaderReads({}));
}

TEST(EncodedImageChecks, JpegRefusesAlphaAndQualityOutOfRange)
{
    // JPEG takes no alpha band, and encodeJpeg accepts qualities from 1 to 100 only.
    EXPECT_THROW(encodeJpeg(Bitmap(4, 4, 4), 90), std::invalid_argument);
    EXPECT_THROW(encodeJpeg(Bitmap(4, 4, 3), 0), std::invalid_argument);
    EXPECT_THROW(encodeJpeg(Bitmap(4, 4, 3), 101), std::invalid_argument);
    // jpegQuality turns a 0 to 1 quality into 1 to 100 with clamping: 0.9 gives 90, 1.5 gives 100,
    // -1 gives 1, and NaN gives 100.
    EXPECT_EQ(jpegQuality(0.9), 90);
    EXPECT_EQ(jpegQuality(1.5), 100);
    EXPECT_EQ(jpegQuality(-1), 1);
    EXPECT_EQ(jpegQuality(std::nan("")), 100);
}

} // namespace
} // namespace sorvane
