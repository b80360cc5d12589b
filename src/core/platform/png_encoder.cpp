// PNG writing on libdeflate: one filtered copy of the rows, one whole-buffer zlib stream, and the
// three chunks a PNG needs (IHDR, IDAT, IEND). The row writer streams the same rows through zlib
// instead, into IDAT chunks as its output fills them. No metadata is written.

#include "core/platform/png_encoder.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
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

constexpr std::array<std::uint8_t, 8> pngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Appends the signature and the IHDR chunk: headerBytes bytes.
void appendHeader(std::vector<std::uint8_t>& out, int width, int height, int bands)
{
    out.insert(out.end(), pngSignature.begin(), pngSignature.end());
    const std::size_t chunk = openChunk(out, "IHDR");
    putBigEndian(out, static_cast<std::uint32_t>(width));
    putBigEndian(out, static_cast<std::uint32_t>(height));
    out.insert(out.end(), {8, colourType(bands), 0, 0, 0}); // depth, colour, deflate, filters, no interlace
    closeChunk(out, chunk);
}

constexpr std::size_t headerBytes = 8 + 25;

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

    std::vector<std::uint8_t> out;
    out.reserve(headerBytes + 12 + written + 12);
    appendHeader(out, image.width(), image.height(), bands);
    const std::size_t chunk = openChunk(out, "IDAT");
    out.insert(out.end(), compressed.begin(), compressed.begin() + static_cast<std::ptrdiff_t>(written));
    closeChunk(out, chunk);
    closeChunk(out, openChunk(out, "IEND"));
    return out;
}

// The row writer's zlib stream and its buffers. The compressed bytes collect in `chunk` and go
// out as an IDAT chunk whenever it fills; the signature and IHDR are filled in last, once it is
// known whether the image stayed grey.
struct PngRowWriter::Stream {
    // zlib's state, ended however the writer ends.
    struct Deflater {
        Deflater()
        {
            // Only runs of one repeated byte are looked for: the filtered rows of a photo hold few
            // longer repeats, and looking for them costs more than they save.
            if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
                throw std::bad_alloc();
        }
        Deflater(const Deflater&) = delete;
        Deflater& operator=(const Deflater&) = delete;
        ~Deflater() { deflateEnd(&z); }
        z_stream z{};
    };

    Stream(int w, int h, int b) : width(w), height(h), bands(b), grey(b >= 3)
    {
        if (w < 1 || h < 1 || b < 1 || b > 4)
            throw std::invalid_argument("PNG row writer for an empty image or unknown bands");
        const std::size_t length = rowLength(bands);
        filtered.resize(length + 1);
        if (grey)
            packed.resize(2 * rowLength(bands - 2));
        // Reserving maps no memory until it is written; growing later would copy what is there.
        const std::size_t raw = (length + 1) * static_cast<std::size_t>(height);
        const std::size_t bound = deflateBound(&z, static_cast<uLong>(raw));
        out.reserve(headerBytes + bound + (bound / chunkBytes + 1) * 12 + 12);
        out.resize(headerBytes);
        chunk.resize(chunkBytes);
        startOutput();
    }

    std::size_t rowLength(int rowBands) const
    {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(rowBands);
    }

    void startOutput()
    {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
    }

    // Appends what zlib has written so far as one IDAT chunk.
    void emitChunk()
    {
        const std::size_t written = chunk.size() - z.avail_out;
        if (written > 0) {
            const std::size_t start = openChunk(out, "IDAT");
            out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(written));
            closeChunk(out, start);
        }
        startOutput();
    }

    void compress(const std::uint8_t* data, std::size_t size, bool last)
    {
        z.next_in = const_cast<Bytef*>(data); // zlib's input is not const, but it only reads it
        z.avail_in = static_cast<uInt>(size);
        for (;;) {
            const int result = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                emitChunk();
                return;
            }
            if (result != Z_OK && result != Z_BUF_ERROR)
                throw std::logic_error("PNG row compression failed");
            if (z.avail_out == 0) {
                emitChunk();
                continue;
            }
            // Room left over: zlib has taken all the input, and has nothing more to say before
            // the end; at the end, room left over means it could not finish.
            if (!last)
                return;
            throw std::logic_error("PNG row compression failed");
        }
    }

    // Filters and compresses row y: packed grey while the image has been grey, else as it is.
    // False when a grey row turns out to have colour.
    bool writeRow(const Bitmap& image, int y)
    {
        const std::uint8_t* row = image.data() + static_cast<std::size_t>(y) * image.stride();
        const std::uint8_t* above = y == 0 ? nullptr : row - image.stride();
        std::size_t length = rowLength(bands);
        if (grey) {
            length = rowLength(bands - 2);
            std::uint8_t* packedRow = packed.data() + static_cast<std::size_t>(y % 2) * length;
            if (!packGreyRow(row, width, bands, packedRow))
                return false;
            above = y == 0 ? nullptr : packed.data() + static_cast<std::size_t>((y + 1) % 2) * length;
            row = packedRow;
        }
        filterRow(row, above, length, filtered.data());
        compress(filtered.data(), length + 1, false);
        return true;
    }

    static constexpr std::size_t chunkBytes = 256 * 1024;
    Deflater deflater;
    z_stream& z = deflater.z;
    int width;
    int height;
    int bands;
    bool grey;    // rows are packed grey so far
    int rows = 0; // rows written
    Buffer filtered;
    Buffer packed; // this grey row and the one above, in turn
    Buffer chunk;
    std::vector<std::uint8_t> out;
};

PngRowWriter::PngRowWriter(int width, int height, int bands) : stream_(std::make_unique<Stream>(width, height, bands))
{
}

PngRowWriter::~PngRowWriter() = default;

void PngRowWriter::addRow(const Bitmap& image, int y)
{
    Stream& s = *stream_;
    if (y != s.rows || y >= s.height || image.width() != s.width || image.height() != s.height ||
        image.bands() != s.bands)
        throw std::logic_error("PNG rows out of order or of another image");
    if (!s.writeRow(image, y)) {
        // Colour after all: the rows so far are written again, unpacked, in a fresh stream.
        if (deflateReset(&s.z) != Z_OK)
            throw std::logic_error("PNG row compression failed");
        s.grey = false;
        s.out.resize(headerBytes);
        s.startOutput();
        for (int again = 0; again <= y; ++again)
            s.writeRow(image, again);
    }
    ++s.rows;
}

std::vector<std::uint8_t> PngRowWriter::finish()
{
    Stream& s = *stream_;
    if (s.rows != s.height)
        throw std::logic_error("PNG finished before its last row");
    s.compress(nullptr, 0, true);
    std::vector<std::uint8_t> header;
    appendHeader(header, s.width, s.height, s.grey ? s.bands - 2 : s.bands);
    std::copy(header.begin(), header.end(), s.out.begin());
    closeChunk(s.out, openChunk(s.out, "IEND"));
    return std::move(s.out);
}

namespace {

std::uint32_t readBigEndian(const std::uint8_t* p) noexcept
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

} // namespace

bool pngHeaderFieldsValid(const std::uint8_t* data) noexcept
{
    const std::uint32_t width = readBigEndian(data);
    const std::uint32_t height = readBigEndian(data + 4);
    const std::uint8_t depth = data[8];
    const std::uint8_t colour = data[9];
    const bool depthFits = depth == 8 || depth == 16 || (colour == 0 && (depth == 1 || depth == 2 || depth == 4)) ||
                           (colour == 3 && depth >= 1 && depth <= 8 && (depth & (depth - 1)) == 0);
    return width > 0 && height > 0 && width <= 0x7fffffffU && height <= 0x7fffffffU &&
           (colour == 0 || colour == 2 || colour == 3 || colour == 4 || colour == 6) && depthFits && data[10] == 0 &&
           data[11] == 0 && data[12] <= 1;
}

bool pngStructureReads(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < pngSignature.size() || std::memcmp(bytes.data(), pngSignature.data(), pngSignature.size()) != 0)
        return false;
    std::size_t at = pngSignature.size();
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
            if (type != "IHDR" || length != 13 || !pngHeaderFieldsValid(chunk + 8))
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
