#pragma once

#include "core/platform/bitmap.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace sorvane {

// PNG bytes of a bitmap (8 bits per sample, its bands as they are), compressed with libdeflate at
// a fast level. Each row is stored as it is or as its difference to the row above, whichever
// looks smaller: text pages and scans compress well either way, and the choice costs one pass.
// An RGB or RGBA image whose red, green and blue are equal in every pixel (a rendered text page,
// a black and white scan) is written as grey, or grey and alpha: the same pixels, a third of the
// samples. Throws std::bad_alloc when memory runs out, std::length_error for an image PNG cannot
// hold.
std::vector<std::uint8_t> encodePng(const Bitmap& image);

// PNG bytes of an image written while the image is still being made: each row is filtered as
// encodePng filters it and compressed as soon as it is final, so that after the last row only
// that row's compression remains. Compressed with zlib's run-length strategy, which on the
// filtered rows of photographs is smaller than encodePng's fast level and quicker, and which
// unlike libdeflate can take its input a row at a time; rendered pages, which repeat longer
// runs, go to encodePng. An RGB or RGBA image whose rows are all grey is written grey too: the
// rows are packed grey until one that is not, and then the rows so far are written again in
// colour. Use on one thread at a time; throws std::bad_alloc when memory runs out.
class PngRowWriter {
public:
    // For an image of this size and bands (width and height at least 1, bands 1 ... 4).
    PngRowWriter(int width, int height, int bands);
    ~PngRowWriter();
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    // Row `y` of `image` is final. Rows come in order, 0 first; `image` (of the writer's size and
    // bands) holds them all from 0 to y, unchanged since they were given.
    void addRow(const Bitmap& image, int y);
    // The PNG bytes, once the last row has been added. Throws std::logic_error before that.
    std::vector<std::uint8_t> finish();

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
};

// Whether the 13 bytes of an IHDR chunk describe an image a PNG reader takes: a size of at least
// one pixel, a colour type with a bit depth it allows, compression and filter method 0, no
// interlacing or Adam7.
bool pngHeaderFieldsValid(const std::uint8_t* fields) noexcept;

// Whether the bytes read back as one PNG image: the signature, a valid IHDR first, IDAT chunks
// one after another, IEND last and at the end, every chunk's CRC right. Pixels are not inflated.
bool pngStructureReads(std::span<const std::uint8_t> bytes);

} // namespace sorvane
