#pragma once

#include "core/platform/bitmap.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Raster images, backed by libvips (image.cpp). Library failures are thrown as PlatformError
// (core/platform/platform_error.h) with libvips's message. All functions may be called from any
// thread; one ImageSource object must be used by one thread at a time.

namespace sorvane {

namespace detail {
struct ImageSourceState;
struct DecodedImageState;
} // namespace detail

struct PixelSize {
    int width = 0;
    int height = 0;
};

enum class ImageFormat { png, jpeg };

// An image to decode, kept inside the image library: its pixels are decoded and scaled while the
// encoder consumes them, so neither the decoded image nor a Bitmap copy of it is ever held whole.
// 8 bits per sample; grey images stay grey (1 band, 2 with alpha), colour images are sRGB
// (3 bands, 4 with alpha). Move-only.
class DecodedImage {
public:
    DecodedImage(DecodedImage&&) noexcept;
    DecodedImage& operator=(DecodedImage&&) noexcept;
    ~DecodedImage();

    int width() const;
    int height() const;
    int bands() const;
    bool hasAlpha() const;
    // Whether the pixels decode: decodes the image once more from its source, on its own. Tells,
    // after a failed encoding, a decoding failure from an encoding one.
    bool decodes() const;

private:
    friend class ImageSource;
    friend std::vector<std::uint8_t> encodeImage(const DecodedImage&, ImageFormat, double);
    friend DecodedImage flattenOntoWhite(const DecodedImage&);
    explicit DecodedImage(std::unique_ptr<detail::DecodedImageState> state);
    std::unique_ptr<detail::DecodedImageState> state_;
};

// A raster image file or byte buffer whose format is recognised. Opening reads the header only;
// no pixels are decoded until decode().
class ImageSource {
public:
    // Empty when the content is not one of the raster types below or its header cannot be read.
    // Recognised types (identifier, preferred extension): public.jpeg jpeg, public.png png,
    // public.tiff tiff, org.webmproject.webp webp, com.compuserve.gif gif, public.heic heic,
    // public.avif avif, com.microsoft.bmp bmp.
    static std::optional<ImageSource> open(const std::filesystem::path& path);
    // The bytes are copied.
    static std::optional<ImageSource> open(std::span<const std::uint8_t> bytes);
    // An SVG drawing (public.svg-image, svg), drawn by librsvg at its declared size (one pixel per
    // CSS pixel) or scaled down for a smaller bound. open() never accepts SVG: only a file that
    // inspection has checked to be self-contained (no scripts, entities or references) is opened
    // here. The drawing is read into memory and has no base location, so librsvg cannot reach
    // any other file from it. Empty when the content is not an SVG librsvg can read.
    static std::optional<ImageSource> openDrawing(const std::filesystem::path& path);

    ImageSource(ImageSource&&) noexcept;
    ImageSource& operator=(ImageSource&&) noexcept;
    ~ImageSource();

    const std::string& typeIdentifier() const;
    const std::string& preferredExtension() const;
    // Pages or frames in the file; at least 1.
    int imageCount() const;
    // The stored pixel size of the first image (its orientation tag not applied).
    PixelSize pixelSize() const;
    // The first image's header fields as the image library reads them without decoding pixels
    // (size, bands, resolution, orientation, EXIF and other metadata), each value as text.
    std::map<std::string, std::string> headerFields() const;

    // The first image decoded upright (its orientation tag applied), scaled down so that its
    // longer side is at most maxDimension pixels; an image already within keeps its size. The
    // decoder shrinks while loading where the format allows, so the full-size image is not held.
    // 8-bit sRGB: 3 bands, or 4 when the image has alpha (grey images become RGB). Colour held as an
    // embedded profile (Display P3, Adobe RGB, CMYK) is converted to sRGB; untagged RGB is taken
    // as sRGB. Throws
    // std::invalid_argument for maxDimension < 1, PlatformError when decoding fails.
    Bitmap decode(int maxDimension) const;

    // The same image, scaled and upright as decode() makes it, ready for encoding: no Bitmap copy,
    // and a grey image keeps its single band. Reads the header here; the pixels are decoded while
    // the image is encoded. Throws as decode() does.
    DecodedImage decodeForEncoding(int maxDimension) const;

private:
    explicit ImageSource(std::unique_ptr<detail::ImageSourceState> state);
    std::shared_ptr<const detail::ImageSourceState> state_;
};

// Encodes one image. PNG keeps alpha (fast settings: low compression, no row filters); JPEG
// flattens alpha onto white first and uses quality min(quality, 1) (clamped to 0.01 ... 1) mapped
// to libjpeg's 1 ... 100. Metadata is not written. Throws PlatformError.
std::vector<std::uint8_t> encodeImage(const Bitmap& image, ImageFormat format, double quality);
// The same for an image decoded for encoding (PNG keeps its bands, grey stays grey).
std::vector<std::uint8_t> encodeImage(const DecodedImage& image, ImageFormat format, double quality);

// The image composed over opaque white: 3 bands (RGB) for a colour image, 1 for grey. An image
// without alpha is returned as a copy. Throws PlatformError.
Bitmap flattenOntoWhite(const Bitmap& image);
// The same without computing pixels yet: they are produced while the result is encoded.
DecodedImage flattenOntoWhite(const DecodedImage& image);

// The number of images the bytes hold when they open as a recognised image; 0 otherwise. Reads
// the header in place, without copying the bytes or decoding pixels.
int countImages(std::span<const std::uint8_t> bytes);

} // namespace sorvane
