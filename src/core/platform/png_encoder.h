#pragma once

#include "core/platform/bitmap.h"

#include <cstdint>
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

// Whether the bytes read back as one PNG image: the signature, a valid IHDR first, IDAT chunks
// one after another, IEND last and at the end, every chunk's CRC right. Pixels are not inflated.
bool pngStructureReads(std::span<const std::uint8_t> bytes);

} // namespace sorvane
