// PNG writing on libdeflate: one filtered copy of the rows, one whole-buffer zlib stream, and the
// three chunks a PNG needs (IHDR, IDAT, IEND). No metadata is written.

#include "core/platform/png_encoder.h"

#include <libdeflate.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

namespace sorvane {
namespace {

// Level 1 of libdeflate compresses rendered pages smaller than zlib's default level in a fraction
// of its time; higher levels gain about 3 % on text pages for twice the time.
constexpr int compressionLevel = 1;

enum RowFilter : std::uint8_t { filterNone = 0, filterUp = 2 };

// Leaves new elements uninitialised when a vector grows: the buffers below are written whole
// before they are read, and zeroing megabytes first only costs time.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
};
using Buffer = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const noexcept { libdeflate_free_compressor(c); }
};

// One compressor per thread: page images are encoded on several threads at once.
libdeflate_compressor* compressor()
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> c(
        libdeflate_alloc_compressor(compressionLevel));
    if (!c)
        throw std::bad_alloc();
    return c.get();
}

unsigned magnitude(std::uint8_t residual) noexcept
{
    const auto s = static_cast<std::int8_t>(residual);
    return static_cast<unsigned>(s < 0 ? -s : s);
}

// Writes one filtered row (its filter byte first): Up when its residuals are smaller than the
// row's own bytes, measured as signed magnitudes (the usual estimate of what deflate will make of them).
void filterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t length, std::uint8_t* out)
{
    if (above == nullptr) {
        out[0] = filterNone;
        std::memcpy(out + 1, row, length);
        return;
    }
    // Row lengths stay far below 2^24 samples, so 32 bits hold the sums (and the loop vectorises).
    unsigned plain = 0;
    unsigned up = 0;
    for (std::size_t x = 0; x < length; ++x) {
        plain += magnitude(row[x]);
        up += magnitude(static_cast<std::uint8_t>(row[x] - above[x]));
    }
    if (up < plain) {
        out[0] = filterUp;
        for (std::size_t x = 0; x < length; ++x)
            out[1 + x] = static_cast<std::uint8_t>(row[x] - above[x]);
    } else {
        out[0] = filterNone;
        std::memcpy(out + 1, row, length);
    }
}

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Appends a chunk whose data is already in place at out[start + 8 ...]: fills in the length and
// type before it and the CRC after it.
void closeChunk(std::vector<std::uint8_t>& out, std::size_t start)
{
    const std::size_t length = out.size() - start - 8;
    if (length > std::numeric_limits<std::int32_t>::max())
        throw std::length_error("PNG chunk too large");
    const auto n = static_cast<std::uint32_t>(length);
    out[start] = static_cast<std::uint8_t>(n >> 24);
    out[start + 1] = static_cast<std::uint8_t>(n >> 16);
    out[start + 2] = static_cast<std::uint8_t>(n >> 8);
    out[start + 3] = static_cast<std::uint8_t>(n);
    const std::uint32_t crc = libdeflate_crc32(0, out.data() + start + 4, length + 4);
    putBigEndian(out, crc);
}

std::size_t openChunk(std::vector<std::uint8_t>& out, std::string_view type)
{
    const std::size_t start = out.size();
    putBigEndian(out, 0);
    out.insert(out.end(), type.begin(), type.end());
    return start;
}

std::uint8_t colourType(int bands)
{
    constexpr std::array<std::uint8_t, 4> types{0, 4, 2, 6}; // grey, grey + alpha, RGB, RGBA
    return types.at(static_cast<std::size_t>(bands - 1));
}

// Writes the row's red samples (and alpha) to `grey`; false as soon as the row has a pixel
// whose red, green and blue differ.
bool packGreyRow(const std::uint8_t* row, int width, int bands, std::uint8_t* grey)
{
    unsigned difference = 0;
    const auto pixels = static_cast<std::size_t>(width);
    if (bands == 3) {
        for (std::size_t x = 0; x < pixels; ++x) {
            const std::uint8_t* p = row + 3 * x;
            difference |= static_cast<unsigned>((p[0] ^ p[1]) | (p[0] ^ p[2]));
            grey[x] = p[0];
        }
    } else {
        for (std::size_t x = 0; x < pixels; ++x) {
            const std::uint8_t* p = row + 4 * x;
            difference |= static_cast<unsigned>((p[0] ^ p[1]) | (p[0] ^ p[2]));
            grey[2 * x] = p[0];
            grey[2 * x + 1] = p[3];
        }
    }
    return difference == 0;
}

// The filtered rows of the image, written grey when `grey` is set, at the start of `rows`; their
// length, or 0 when a row turns out not to be grey. `rows` only grows: a grey attempt that fails
// leaves it at the colour size, so that the colour pass does not touch memory again.
std::size_t filterImage(const Bitmap& image, bool grey, Buffer& rows)
{
    const int bands = grey ? image.bands() - 2 : image.bands();
    const std::size_t length = static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(bands);
    const auto height = static_cast<std::size_t>(image.height());
    thread_local std::vector<std::uint8_t> packed; // this row and the one above, in turn
    const std::size_t used = (length + 1) * height;
    if (rows.size() < used)
        rows.resize(used);
    if (grey)
        packed.resize(2 * length);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = image.data() + y * image.stride();
        const std::uint8_t* above = y == 0 ? nullptr : row - image.stride();
        if (grey) {
            std::uint8_t* packedRow = packed.data() + (y % 2) * length;
            if (!packGreyRow(row, image.width(), image.bands(), packedRow))
                return 0;
            above = y == 0 ? nullptr : packed.data() + ((y + 1) % 2) * length;
            row = packedRow;
        }
        filterRow(row, above, length, rows.data() + y * (length + 1));
    }
    return used;
}

} // namespace

std::vector<std::uint8_t> encodePng(const Bitmap& image)
{
    // Per thread and kept between images, so that pages of one size reuse the same memory.
    thread_local Buffer rows;
    thread_local Buffer compressed;
    // A colour image usually shows itself in its first rows, so trying grey first costs little.
    // A very large image's buffers are not kept: the job thread lives on after the job.
    constexpr std::size_t keptBytes = 64 * 1024 * 1024;
    struct Trim {
        ~Trim()
        {
            if (rows.capacity() > keptBytes) {
                rows = {};
                compressed = {};
            }
        }
    } trim;
    std::size_t filtered = image.bands() >= 3 ? filterImage(image, true, rows) : 0;
    const bool grey = filtered != 0;
    if (!grey)
        filtered = filterImage(image, false, rows);
    const int bands = grey ? image.bands() - 2 : image.bands();

    libdeflate_compressor* c = compressor();
    const std::size_t bound = libdeflate_zlib_compress_bound(c, filtered);
    if (compressed.size() < bound)
        compressed.resize(bound);
    const std::size_t written = libdeflate_zlib_compress(c, rows.data(), filtered, compressed.data(), bound);
    if (written == 0)
        throw std::length_error("PNG data does not fit its bound");

    constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> out;
    out.reserve(signature.size() + 25 + 12 + written + 12);
    out.assign(signature.begin(), signature.end());
    std::size_t chunk = openChunk(out, "IHDR");
    putBigEndian(out, static_cast<std::uint32_t>(image.width()));
    putBigEndian(out, static_cast<std::uint32_t>(image.height()));
    out.insert(out.end(), {8, colourType(bands), 0, 0, 0}); // depth, colour, deflate, filters, no interlace
    closeChunk(out, chunk);
    chunk = openChunk(out, "IDAT");
    out.insert(out.end(), compressed.begin(), compressed.begin() + static_cast<std::ptrdiff_t>(written));
    closeChunk(out, chunk);
    closeChunk(out, openChunk(out, "IEND"));
    return out;
}

namespace {

std::uint32_t readBigEndian(const std::uint8_t* p) noexcept
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool headerIsValid(const std::uint8_t* data) noexcept
{
    const std::uint32_t width = readBigEndian(data);
    const std::uint32_t height = readBigEndian(data + 4);
    const std::uint8_t depth = data[8];
    const std::uint8_t colour = data[9];
    const bool depthFits = depth == 8 || depth == 16 || (colour == 0 && (depth == 1 || depth == 2 || depth == 4)) ||
                           (colour == 3 && depth <= 8 && (depth & (depth - 1)) == 0);
    return width > 0 && height > 0 && width <= 0x7fffffffU && height <= 0x7fffffffU &&
           (colour == 0 || colour == 2 || colour == 3 || colour == 4 || colour == 6) && depthFits && data[10] == 0 &&
           data[11] == 0 && data[12] <= 1;
}

} // namespace

bool pngStructureReads(std::span<const std::uint8_t> bytes)
{
    constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < signature.size() || std::memcmp(bytes.data(), signature.data(), signature.size()) != 0)
        return false;
    std::size_t at = signature.size();
    int chunks = 0;
    bool sawData = false;
    bool dataEnded = false;
    while (at + 12 <= bytes.size()) {
        const std::uint8_t* chunk = bytes.data() + at;
        const std::uint32_t length = readBigEndian(chunk);
        if (length > 0x7fffffffU || length > bytes.size() - at - 12)
            return false;
        const std::string_view type(reinterpret_cast<const char*>(chunk + 4), 4);
        if (libdeflate_crc32(0, chunk + 4, length + 4) != readBigEndian(chunk + 8 + length))
            return false;
        at += 12 + std::size_t{length};
        if (chunks++ == 0) {
            if (type != "IHDR" || length != 13 || !headerIsValid(chunk + 8))
                return false;
            continue;
        }
        if (type == "IHDR")
            return false;
        if (type == "IDAT") {
            if (dataEnded)
                return false;
            sawData = true;
        } else if (sawData) {
            dataEnded = true;
        }
        if (type == "IEND")
            return sawData && length == 0 && at == bytes.size();
    }
    return false;
}

} // namespace sorvane
