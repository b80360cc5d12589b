#include "core/platform/bitmap.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

namespace sorvane {
namespace {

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

// Each allocation keeps its size in a header before the pixels, so that a released buffer can be
// matched with a later request of the same size.
constexpr std::size_t header = 16; // keeps the pixels aligned as new[] aligns

struct Recycled {
    std::mutex mutex;
    std::size_t scopes = 0;
    std::size_t keep = 0;
    std::vector<std::uint8_t*> buffers; // each points at its header
};

Recycled& recycled()
{
    static Recycled r;
    return r;
}

std::size_t sizeOf(const std::uint8_t* base)
{
    std::size_t size = 0;
    std::memcpy(&size, base, sizeof size);
    return size;
}

void deleteArray(std::uint8_t* p)
{
    std::uint8_t* base = p - header;
    {
        Recycled& r = recycled();
        const std::lock_guard lock(r.mutex);
        if (r.scopes > 0 && r.buffers.size() < r.keep) {
            r.buffers.push_back(base);
            return;
        }
    }
    delete[] base;
}

std::uint8_t* allocate(int width, int height, int bands)
{
    checkShape(width, height, bands);
    const auto size =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(bands);
    {
        Recycled& r = recycled();
        const std::lock_guard lock(r.mutex);
        const auto found =
            std::find_if(r.buffers.begin(), r.buffers.end(), [&](const std::uint8_t* b) { return sizeOf(b) == size; });
        if (found != r.buffers.end()) {
            std::uint8_t* base = *found;
            r.buffers.erase(found);
            return base + header;
        }
    }
    auto* base = new std::uint8_t[size + header]; // left uninitialised: every caller writes all pixels
    std::memcpy(base, &size, sizeof size);
    return base + header;
}

} // namespace

BitmapRecycling::BitmapRecycling(std::size_t buffers)
{
    Recycled& r = recycled();
    const std::lock_guard lock(r.mutex);
    ++r.scopes;
    r.keep = std::max(r.keep, buffers);
}

BitmapRecycling::~BitmapRecycling()
{
    std::vector<std::uint8_t*> freed;
    {
        Recycled& r = recycled();
        const std::lock_guard lock(r.mutex);
        if (--r.scopes == 0) {
            freed.swap(r.buffers);
            r.keep = 0;
        }
    }
    for (std::uint8_t* base : freed)
        delete[] base;
}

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

bool coloursAreGrey(const Bitmap& image)
{
    if (image.bands() < 3)
        return false;
    // Rows are packed, so the samples are one array. A pixel is grey when its red equals its
    // green and its green its blue: each sample of the pixel but the last (blue or alpha's
    // neighbour) equals the next one. Masking the differences of neighbouring samples with the
    // pixel pattern makes that one straight pass that vectorises; 48 samples hold whole pixels
    // of 3 and of 4 bands.
    constexpr std::size_t block = 48;
    const auto bands = static_cast<std::size_t>(image.bands());
    std::array<std::uint8_t, block> mask{};
    for (std::size_t j = 0; j < block; ++j)
        mask[j] = j % bands < 2 ? 0xff : 0;
    const std::uint8_t* samples = image.data();
    const std::size_t count = image.byteCount();
    // Blocks of about 4 KB between checks: a colour image stops early.
    constexpr std::size_t blocksPerCheck = 85;
    std::size_t at = 0;
    while (at + block < count) {
        std::uint8_t difference = 0;
        for (std::size_t n = 0; n < blocksPerCheck && at + block < count; ++n, at += block) {
            for (std::size_t j = 0; j < block; ++j)
                difference |= static_cast<std::uint8_t>((samples[at + j] ^ samples[at + j + 1]) & mask[j]);
        }
        if (difference != 0)
            return false;
    }
    for (; at < count; at += bands) {
        const std::uint8_t* p = samples + at;
        if (p[0] != p[1] || p[0] != p[2])
            return false;
    }
    return true;
}

} // namespace sorvane
