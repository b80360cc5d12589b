// Images made by libvips, streamed to the file, so that even an 80-megapixel fixture costs little
// memory.

#include "support/fixtures.h"

#include <vips/vips.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

struct Unref {
    void operator()(VipsImage* image) const noexcept { g_object_unref(image); }
};
using ImagePtr = std::unique_ptr<VipsImage, Unref>;

[[noreturn]] void fail(const std::string& what)
{
    const std::string detail = vips_error_buffer();
    vips_error_clear();
    throw std::runtime_error(what + ": " + detail);
}

void ensureVips()
{
    static const bool ready = VIPS_INIT("sorvane-tests") == 0;
    if (!ready)
        fail("libvips did not start");
}

bool isJpeg(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".jpg" || extension == ".jpeg" || extension == ".JPG" || extension == ".JPEG";
}

// `values.size()` bands of 8-bit samples, each band holding its value everywhere.
ImagePtr solid(int width, int height, std::vector<double> values)
{
    ensureVips();
    VipsImage* black = nullptr;
    if (vips_black(&black, width, height, "bands", static_cast<int>(values.size()), nullptr) != 0)
        fail("vips_black");
    ImagePtr base(black);
    std::vector<double> zeros(values.size(), 0.0);
    VipsImage* coloured = nullptr;
    if (vips_linear(base.get(), &coloured, zeros.data(), values.data(), static_cast<int>(values.size()), "uchar", TRUE,
                    nullptr) != 0)
        fail("vips_linear");
    coloured->Type = values.size() >= 3 ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W;
    return ImagePtr(coloured);
}

} // namespace

fs::path makeImage(const fs::path& path, int width, int height, int bands, std::uint8_t value, std::uint8_t alpha)
{
    const bool hasAlpha = bands == 2 || bands == 4;
    std::vector<double> values(static_cast<std::size_t>(bands), value);
    std::string options = "[strip]";
    if (isJpeg(path)) {
        // JPEG has no alpha: the colour is flattened on white, as a viewer would show it.
        if (hasAlpha) {
            values.pop_back();
            const double opacity = alpha / 255.0;
            for (double& sample : values)
                sample = std::round(sample * opacity + 255.0 * (1.0 - opacity));
        }
        options = "[Q=90,strip]";
    } else if (hasAlpha) {
        values.back() = alpha;
    }
    const ImagePtr image = solid(width, height, values);
    if (vips_image_write_to_file(image.get(), (path.string() + options).c_str(), nullptr) != 0)
        fail("cannot write " + path.string());
    return path;
}

fs::path makeOrientedJpeg(const fs::path& path, int width, int height, int orientation)
{
    const ImagePtr image = solid(width, height, {90, 90, 90});
    void* data = nullptr;
    std::size_t size = 0;
    if (vips_jpegsave_buffer(image.get(), &data, &size, "Q", 90, "strip", TRUE, nullptr) != 0)
        fail("vips_jpegsave_buffer");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::vector<std::uint8_t> jpeg(bytes, bytes + size);
    g_free(data);
    // An APP1 segment holding an EXIF block with one entry, the orientation (tag 0x0112, SHORT),
    // placed right after the start-of-image marker.
    // clang-format off
    const std::vector<std::uint8_t> exif{
        0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,                                 // marker, length 34, "Exif\0\0"
        'M',  'M',  0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,                                   // big-endian TIFF header
        0x00, 0x01,                                                                        // one entry
        0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,                                   // orientation, SHORT, 1
        0x00, static_cast<std::uint8_t>(orientation), 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}; // value; no next IFD
    // clang-format on
    jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    return writeFile(path, jpeg);
}

} // namespace sorvane::test
