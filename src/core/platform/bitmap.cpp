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

} // namespace sorvane
