#pragma once

#include "core/base/image_limits.h"
#include "core/platform/bitmap.h"
#include "core/platform/image.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace sorvane {

struct EngineJob;

// The decode bound of every image action but resize, and the range a bound must lie in.
inline constexpr int minDecodeDimension = 16;
inline constexpr int maxDecodeDimension = maxImageSide;
// The most pixels the images of one images_pdf job may have together.
inline constexpr double maxCombinedPixels = 40'000'000;

// The image of an input file: a raster image, or an SVG drawing at its declared size (an svg file,
// which inspection has checked to be self-contained). Empty when it is neither; throws the image
// limit's ConversionFailure for a drawing larger than 16,384 pixels a side or 80 megapixels.
std::optional<ImageSource> openInputImage(const std::filesystem::path& file);

// The first image of a file, upright (its orientation applied), its longer side at most
// maxDimension pixels; the decoder scales while decoding. Throws ConversionFailure.
Bitmap loadImage(const std::filesystem::path& file, long long maxDimension);
// The same image and checks, ready for encoding without a copy (grey images stay grey); its
// pixels are decoded while encodeLoadedImage runs.
DecodedImage loadImageForEncoding(const std::filesystem::path& file, long long maxDimension);
// encodeDecodedImage, except that pixels that fail to decode give the decoding failure.
std::vector<std::uint8_t> encodeLoadedImage(const DecodedImage& image, bool jpeg, double quality);

// Fails with the 40 megapixel message when the stored sizes of the images add up to more than
// maxCombinedPixels. Reads headers only.
void checkCombinedPixels(const std::vector<std::filesystem::path>& images);

// Handlers of the native image actions (declared in native_actions.cpp).

// image_png, image_jpeg and resize: each input decoded within `bound` pixels and encoded as PNG
// or JPEG with the "quality" option, one result per input.
void encodeImages(EngineJob& job, bool jpeg, long long bound);
// images_pdf: one page per input, in order, in one PDF.
void combineImages(EngineJob& job);

} // namespace sorvane
