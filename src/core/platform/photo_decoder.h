#pragma once

#include "core/platform/bitmap.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// JPEG photos decoded straight on libjpeg-turbo, without starting the image library: the decoder
// scales while decoding (its DCT scaling, to the smallest size still at least the target), one
// Lanczos reduction brings the image to the target, the orientation tag is applied and colour held
// in an embedded RGB profile is converted to sRGB on the reduced pixels (lcms2). Covers grey, YCbCr
// and RGB JPEGs; CMYK and YCCK ones are left to the image library.

namespace sorvane {

// Where the compressed data is: a file, or bytes in memory (which must outlive the calls).
struct PhotoInput {
    std::filesystem::path path;
    std::span<const std::uint8_t> bytes;
};

struct PhotoHeader {
    int width = 0;
    int height = 0;
    // Grey, YCbCr or RGB with 8-bit samples: decodePhoto takes it.
    bool decodable = false;
    // The Exif orientation (1 ... 8); 1 when there is none.
    int orientation = 1;
    // One grey component: decodes to 1 band (3 otherwise).
    bool grey = false;
};

// The header of a JPEG (markers up to the first scan); empty when the data does not start with a
// JPEG marker or libjpeg cannot read the header.
std::optional<PhotoHeader> readPhotoHeader(const PhotoInput& input);

// The photo upright, its longer side at most maxDimension (an image already within keeps its
// size), 8-bit sRGB with 3 bands, or 1 band for a grey JPEG. Throws std::invalid_argument for
// maxDimension < 1 or a photo that is not decodable, std::runtime_error when libjpeg fails,
// std::bad_alloc when memory runs out. Damaged data after the header decodes as far as it goes,
// the rest grey, as the image library reads it.
Bitmap decodePhoto(const PhotoInput& input, int maxDimension);

// Called with each row of the result as soon as it is final, top to bottom: `image` is the result
// being made, whose rows from 0 to `row` are final and stay as they are. Calls never overlap, but
// may come from a thread of the decoder's own.
using PhotoRowSink = std::function<void(const Bitmap& image, int row)>;

// The same, handing each row to `rows` while the rest of the photo still decodes, so that the
// rows' own work (compressing them) overlaps the decoding. A photo that must be turned or
// mirrored has no final row before the whole is reduced: its rows are handed over at the end.
// A failure of `rows` stops the decoding and is thrown as it was.
Bitmap decodePhoto(const PhotoInput& input, int maxDimension, const PhotoRowSink& rows);

// The size a maxDimension bound gives an image of width x height: the longer side becomes the
// bound (or keeps its length when it is shorter), the other side in proportion, rounded, at least 1.
struct ScaledSize {
    int width;
    int height;
};
ScaledSize boundedSize(int width, int height, int maxDimension);

// The size decodePhoto gives the photo of this header: bounded, then turned upright.
ScaledSize uprightSize(const PhotoHeader& header, int maxDimension);

// The image turned as the EXIF orientation value 1 ... 8 says (2 ... 8 mirror and turn; 5 ... 8
// swap width and height). Other values leave it as it is.
Bitmap orientImage(Bitmap image, int orientation);

// The orientation value (1 ... 8) in the IFD0 of an APP1 Exif segment's data ("Exif\0\0" and a
// TIFF structure); 1 when there is none or it cannot be read.
int exifOrientation(std::span<const std::uint8_t> segment);

} // namespace sorvane
