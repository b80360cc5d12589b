#include "core/platform/bitmap.h"

#include <climits>
#include <new>
#include <stdexcept>

namespace sorvane {
namespace {

void deleteArray(std::uint8_t* p)
{
    delete[] p;
}

void checkShape(int width, int height, int bands)
{
    if (width < 1 || height < 1 || bands < 1 || bands > 4) {
        throw std::invalid_argument("bitmap size below 1 pixel or bands outside 1..4");
    }
    // Rows are addressed with int strides by the libraries.
    if (static_cast<long long>(width) * bands > INT_MAX) {
        throw std::length_error("bitmap rows too long");
    }
}

std::uint8_t* allocate(int width, int height, int bands)
{
    checkShape(width, height, bands);
    const auto size =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(bands);
    return new std::uint8_t[size]; // left uninitialised: every caller writes all pixels
}

} // namespace

Bitmap::Bitmap(int width, int height, int bands)
    : Bitmap(width, height, bands, allocate(width, height, bands), deleteArray)
{
}

Bitmap::Bitmap(int width, int height, int bands, std::uint8_t* pixels, Release release)
    : width_(width), height_(height), bands_(bands), pixels_(pixels, release)
{
}

Bitmap Bitmap::adopt(int width, int height, int bands, std::uint8_t* pixels, Release release)
{
    try {
        checkShape(width, height, bands);
    } catch (...) {
        release(pixels);
        throw;
    }
    return Bitmap(width, height, bands, pixels, release);
}

std::size_t Bitmap::stride() const noexcept
{
    return static_cast<std::size_t>(width_) * static_cast<std::size_t>(bands_);
}

std::size_t Bitmap::byteCount() const noexcept
{
    return stride() * static_cast<std::size_t>(height_);
}

bool isGrey(const Bitmap& image)
{
    const int bands = image.bands();
    if (bands < 3)
        return false;
    const std::size_t stride = image.stride();
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* p = image.data() + static_cast<std::size_t>(y) * stride;
        unsigned difference = 0; // no early exit inside a row, so the loop vectorises
        for (std::size_t x = 0; x < stride; x += static_cast<std::size_t>(bands))
            difference |= static_cast<unsigned>((p[x] ^ p[x + 1]) | (p[x] ^ p[x + 2]));
        if (difference != 0)
            return false;
    }
    return true;
}

std::optional<Bitmap> greyVersion(const Bitmap& image)
{
    if (!isGrey(image))
        return std::nullopt;
    const int bands = image.bands() == 4 ? 2 : 1;
    Bitmap grey(image.width(), image.height(), bands);
    const std::uint8_t* from = image.data();
    std::uint8_t* to = grey.data();
    const std::size_t pixels = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
    for (std::size_t i = 0; i < pixels; ++i, from += image.bands(), to += bands) {
        to[0] = from[0];
        if (bands == 2)
            to[1] = from[3];
    }
    return grey;
}

} // namespace sorvane
