/*
 * Renders PDF pages to bitmaps and encodes them as PNG or JPEG, checking that the output reads
 * back, and renders PNG thumbnails of pages. Each render first passes checkRenderLimit. For JPEG,
 * pageImage asks the page for its scanned JPEG and requantises that data instead of redrawing, and
 * falls back to a rendered bitmap when that is not possible. PNGs, and JPEGs without alpha, are
 * checked by the project's own structure readers; JPEGs with alpha are flattened and checked by
 * counting images. Library errors and out-of-memory become ConversionFailure messages.
 */
#include "core/engine/page_imaging.h"

#include "core/base/conversion_failure.h"
#include "core/base/first_page_marker.h"
#include "core/files/file_inspector.h"
#include "core/platform/image.h"
#include "core/platform/jpeg_encoder.h"
#include "core/platform/pdf_document.h"
#include "core/platform/platform_error.h"
#include "core/platform/png_encoder.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <variant>

namespace sorvane {

namespace {

void checkRenderLimit(const PdfPage& page, double scale)
{
    markFirstPageStarted();
    const PdfRect box = page.mediaBox();
    // The negated form also rejects NaN sizes, because every comparison with NaN is false.
    // Example: an A4 box of 595 × 842 points at 600 ppi (scale 600/72 ≈ 8.33) gives 500,990 × 69.4
    // ≈ 34.8 million pixels, which is then compared with maxRenderPixels.
    if (!(std::isfinite(box.width) && std::isfinite(box.height) && box.width > 0 && box.height > 0) ||
        box.width * box.height * scale * scale > maxRenderPixels) {
        throw ConversionFailure::message("This page exceeds the 40 megapixel rendering limit.");
    }
}

} // namespace

Bitmap renderPage(const PdfPage& page, double scale)
{
    checkRenderLimit(page, scale);
    try {
        // A white background means pages without their own background do not come out transparent.
        return page.render(scale, PdfBackground::white);
    } catch (const PlatformError&) {
        throw ConversionFailure::message("This page could not be rendered.");
    } catch (const std::bad_alloc&) {
        throw ConversionFailure::message("This page could not be rendered.");
    }
}

std::vector<std::uint8_t> pageImage(const PdfPage& page, double scale, bool jpeg, double quality)
{
    if (!jpeg)
        return encodeBitmap(renderPage(page, scale), false, quality);
    // The limit is checked before the scan-JPEG path as well, so an embedded image on an oversized
    // page is refused just like a drawn one.
    checkRenderLimit(page, scale);
    std::variant<Bitmap, PdfPage::ScanJpeg> rendered = [&] {
        try {
            return page.renderOrScanJpeg(scale);
        } catch (const PlatformError&) {
            throw ConversionFailure::message("This page could not be rendered.");
        } catch (const std::bad_alloc&) {
            throw ConversionFailure::message("This page could not be rendered.");
        }
    }();
    if (const auto* scan = std::get_if<PdfPage::ScanJpeg>(&rendered)) {
        std::optional<std::vector<std::uint8_t>> bytes;
        try {
            // requantiseJpeg returns nothing when it cannot handle the data; that case is redrawn
            // below rather than failed.
            bytes = requantiseJpeg(scan->bytes, scan->width, scan->height, jpegQuality(quality));
        } catch (const std::bad_alloc&) {
            throw ConversionFailure::message("This page could not be rendered.");
        }
        if (!bytes) // data MuPDF reads its own way: drawn and encoded as any other page
            return encodeBitmap(renderPage(page, scale), true, quality);
        // The requantised bytes bypass encodeBitmap, so they get the same JPEG header check here.
        if (!jpegHeaderReads(*bytes))
            throw ConversionFailure::message("The output image could not be verified.");
        return std::move(*bytes);
    }
    return encodeBitmap(std::get<Bitmap>(rendered), true, quality);
}

namespace {

// Flattens first for JPEG with alpha, encodes, and checks that the bytes read back as exactly
// one image. Image is a Bitmap or a DecodedImage.
template <typename Image>
std::vector<std::uint8_t> encodeVerified(const Image& image, bool jpeg, double quality)
{
    // Only values above 1 are capped, which matches the quality option's "above 1 counts as 1".
    const double q = std::min(quality, 1.0);
    std::vector<std::uint8_t> bytes;
    try {
        // JPEG has no alpha channel, so the transparency is composited onto white before encoding.
        if (jpeg && image.hasAlpha()) {
            Image flat = [&] {
                try {
                    return flattenOntoWhite(image);
                } catch (const std::bad_alloc&) {
                    throw ConversionFailure::message("Insufficient memory to flatten this image.");
                } catch (const PlatformError&) {
                    throw ConversionFailure::message("Could not flatten transparency.");
                }
            }();
            bytes = encodeImage(flat, ImageFormat::jpeg, q);
        } else {
            bytes = encodeImage(image, jpeg ? ImageFormat::jpeg : ImageFormat::png, q);
        }
    } catch (const PlatformError&) {
        throw ConversionFailure::message("The output image could not be verified.");
    }
    // Empty output, or output that reads back as any number of images other than one, counts as
    // unverifiable.
    if (bytes.empty() || countImages(bytes) != 1)
        throw ConversionFailure::message("The output image could not be verified.");
    return bytes;
}

} // namespace

std::vector<std::uint8_t> encodeBitmap(const Bitmap& image, bool jpeg, double quality)
{
    // Only a JPEG with alpha takes the flattening path; every other bitmap is encoded directly
    // below.
    if (jpeg && image.hasAlpha())
        return encodeVerified(image, jpeg, quality); // flattened by the image library
    // Written by our own encoders and read back by their checks, without starting libvips.
    std::vector<std::uint8_t> bytes;
    try {
        bytes = encodeImage(image, jpeg ? ImageFormat::jpeg : ImageFormat::png, std::min(quality, 1.0));
    } catch (const PlatformError&) {
        throw ConversionFailure::message("The output image could not be verified.");
    }
    // The check matches the format: a JPEG header reader for JPEG and a PNG structure reader for
    // PNG.
    if (!(jpeg ? jpegHeaderReads(bytes) : pngStructureReads(bytes)))
        throw ConversionFailure::message("The output image could not be verified.");
    return bytes;
}

std::vector<std::uint8_t> encodeDecodedImage(const DecodedImage& image, bool jpeg, double quality)
{
    return encodeVerified(image, jpeg, quality);
}

std::vector<std::uint8_t> pageThumbnail(const std::filesystem::path& pdf, std::int64_t index, double scale)
{
    // std::clamp passes NaN through unchanged, so NaN is mapped to the minimum scale explicitly
    // first.
    scale = std::isnan(scale) ? minThumbnailScale : std::clamp(scale, minThumbnailScale, maxThumbnailScale);
    const PdfDocument document = FileInspector::pdf(pdf);
    // The index is checked against the page count before it is narrowed to int, so large values
    // cannot wrap into range.
    if (index < 0 || index >= document.pageCount())
        throw ConversionFailure::message("That page no longer exists.");
    const std::optional<PdfPage> page = document.page(static_cast<int>(index));
    if (!page)
        throw ConversionFailure::message("That page no longer exists.");
    try {
        // Example: at scale 2 the target is twice thumbnailWidth by twice thumbnailHeight, each
        // rounded to the nearest pixel.
        const Bitmap image = page->thumbnail(static_cast<int>(std::lround(thumbnailWidth * scale)),
                                             static_cast<int>(std::lround(thumbnailHeight * scale)));
        // PNG is lossless, so the quality argument has no effect on what is kept.
        std::vector<std::uint8_t> png = encodeImage(image, ImageFormat::png, 1.0);
        if (png.empty())
            throw ConversionFailure::message("Could not preview this page.");
        return png;
    } catch (const PlatformError&) {
        throw ConversionFailure::message("Could not preview this page.");
    } catch (const std::bad_alloc&) {
        throw ConversionFailure::message("Could not preview this page.");
    }
}

} // namespace sorvane
