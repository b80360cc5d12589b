#pragma once

#include "core/platform/bitmap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sorvane {

// JPEG bytes of a bitmap without alpha (1 or 3 bands) written with libjpeg-turbo at `quality`
// (1 ... 100): its fast integer DCT, chroma at half resolution in both directions (4:2:0), no
// metadata. An RGB image whose red, green and blue are equal in every pixel (a rendered text
// page, a black and white scan) is written as a one-component grey JPEG: the same picture without
// the colour planes. Throws std::invalid_argument for an image with alpha or a quality outside
// 1 ... 100, std::bad_alloc when memory runs out, std::runtime_error when libjpeg fails.
std::vector<std::uint8_t> encodeJpeg(const Bitmap& image, int quality);

// JPEG bytes at `quality` (1 ... 100) of an 8-bit YCbCr or grey JPEG of width x height, made
// from its DCT coefficients without decoding its pixels: where the data's own quantisation step
// is at least quality's, the coefficient is kept as it is; where it is finer, the coefficient is
// requantised to quality's step. The picture is the data's own, losing no more than encoding its
// decoded pixels at `quality` would, in a fraction of the time. Chroma keeps the data's sampling;
// only a JFIF header is written. Nullopt when the data is anything else (RGB samples by an Adobe
// marker, CMYK, 12 bits, another size) or damaged. Throws std::invalid_argument for a quality
// outside 1 ... 100, std::bad_alloc when memory runs out.
std::optional<std::vector<std::uint8_t>> requantiseJpeg(std::span<const std::uint8_t> jpeg, int width, int height,
                                                        int quality);

// libjpeg's 1 ... 100 for a quality of 0 ... 1: min(quality, 1) clamped to 0.01 ... 1 (not a
// number counts as 1), times 100, rounded.
int jpegQuality(double quality);

// Whether the bytes read back as one JPEG image: libjpeg reads their header (markers up to the
// first scan) without complaint.
bool jpegHeaderReads(std::span<const std::uint8_t> bytes);

} // namespace sorvane
