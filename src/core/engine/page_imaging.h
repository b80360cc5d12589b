#pragma once

#include "core/platform/bitmap.h"
#include "core/platform/image.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace sorvane {

class PdfPage;

// Pixels per point of page images and text recognition (144 pixels per inch).
inline constexpr double renderScale = 2.0;
// The most pixels one rendered page may have.
inline constexpr double maxRenderPixels = 40'000'000;
// The box a page thumbnail is fitted into, in points.
inline constexpr int thumbnailWidth = 150;
inline constexpr int thumbnailHeight = 190;
// Pixels per point of a thumbnail: the screen's device pixel ratio, brought into this range.
inline constexpr double minThumbnailScale = 1.0;
inline constexpr double maxThumbnailScale = 4.0;

// The page's media box drawn with its rotation at `scale`, over white. Throws ConversionFailure
// when the page exceeds the 40 megapixel limit or cannot be rendered.
Bitmap renderPage(const PdfPage& page, double scale);

// The page rendered at `scale` and encoded as encodeBitmap does. A page that is one JPEG scan
// shown at its own resolution becomes a JPEG made from the scan's own coefficients at quality
// min(q, 1) (requantiseJpeg), without decoding it. Throws ConversionFailure with renderPage's
// and encodeBitmap's texts.
std::vector<std::uint8_t> pageImage(const PdfPage& page, double scale, bool jpeg, double quality);

// PNG (the image as it is, alpha kept) or JPEG (flattened onto white) with quality min(q, 1);
// the bytes are checked to read back as exactly one image. Throws ConversionFailure.
std::vector<std::uint8_t> encodeBitmap(const Bitmap& image, bool jpeg, double quality);
// The same for an image decoded for encoding, with the same checks and texts.
std::vector<std::uint8_t> encodeDecodedImage(const DecodedImage& image, bool jpeg, double quality);

// PNG bytes of the page at a zero-based index fitted into the thumbnail box, at `scale` pixels per
// point (clamped to minThumbnailScale ... maxThumbnailScale; not a number counts as 1). Throws
// ConversionFailure (the PDF opening texts, a missing page, a failed preview).
std::vector<std::uint8_t> pageThumbnail(const std::filesystem::path& pdf, std::int64_t index, double scale = 1.0);

} // namespace sorvane
