// The image module's entry table over image.cpp (see image_module.h).

#include "core/platform/image_module.h"

#include "core/platform/platform_module.h"

namespace sorvane::detail {

// Wraps an ImageSource so it can cross to the caller as an opaque heap pointer; the caller frees
// it only through the closeSource entry, which deletes it.
struct ModuleImageSource {
    ImageSource source;
};

// Wraps a DecodedImage the same way; it is freed through the closeDecoded entry.
struct ModuleDecodedImage {
    DecodedImage image;
};

namespace {

// An empty optional becomes nullptr, as the table promises for openFile, openBytes and openDrawing
// when nothing is recognised; otherwise the source is moved onto the heap.
ModuleImageSource* keep(std::optional<ImageSource> source)
{
    return source ? new ModuleImageSource{std::move(*source)} : nullptr;
}

// Always allocates, so decodeForEncoding and flattenDecoded never return nullptr; a failure
// propagates as the called function's exception instead.
ModuleDecodedImage* keep(DecodedImage image)
{
    return new ModuleDecodedImage{std::move(image)};
}

// Each entry forwards to the image.h function of the same name. Designated initialisers must
// follow the field order declared in ImageModule, or the table will not compile.
const ImageModule entries{
    .openFile = [](const std::filesystem::path& path) { return keep(ImageSource::open(path)); },
    .openBytes = [](std::span<const std::uint8_t> bytes) { return keep(ImageSource::open(bytes)); },
    .openDrawing = [](const std::filesystem::path& path) { return keep(ImageSource::openDrawing(path)); },
    .closeSource = [](ModuleImageSource* source) { delete source; },
    .typeIdentifier = [](const ModuleImageSource& s) -> const std::string& { return s.source.typeIdentifier(); },
    .preferredExtension = [](const ModuleImageSource& s) -> const std::string& {
        return s.source.preferredExtension();
    },
    .imageCount = [](const ModuleImageSource& s) { return s.source.imageCount(); },
    .pixelSize = [](const ModuleImageSource& s) { return s.source.pixelSize(); },
    .headerFields = [](const ModuleImageSource& s) { return s.source.headerFields(); },
    .decode = [](const ModuleImageSource& s, int maxDimension) { return s.source.decode(maxDimension); },
    .decodeForEncoding = [](const ModuleImageSource& s,
                            int maxDimension) { return keep(s.source.decodeForEncoding(maxDimension)); },
    .closeDecoded = [](ModuleDecodedImage* image) { delete image; },
    .width = [](const ModuleDecodedImage& d) { return d.image.width(); },
    .height = [](const ModuleDecodedImage& d) { return d.image.height(); },
    .bands = [](const ModuleDecodedImage& d) { return d.image.bands(); },
    .hasAlpha = [](const ModuleDecodedImage& d) { return d.image.hasAlpha(); },
    .decodes = [](const ModuleDecodedImage& d) { return d.image.decodes(); },
    .encodeBitmap = [](const Bitmap& image, ImageFormat format,
                       double quality) { return encodeImage(image, format, quality); },
    .encodeDecoded = [](const ModuleDecodedImage& d, ImageFormat format,
                        double quality) { return encodeImage(d.image, format, quality); },
    .flattenBitmap = [](const Bitmap& image) { return flattenOntoWhite(image); },
    .flattenDecoded = [](const ModuleDecodedImage& d) { return keep(flattenOntoWhite(d.image)); },
    .countImages = [](std::span<const std::uint8_t> bytes) { return countImages(bytes); },
};

} // namespace

} // namespace sorvane::detail

// Publishes this table as the module's entries, which the proxy reads back as an ImageModule
// through platformModuleEntries.
SORVANE_EXPORT_MODULE_ENTRIES(sorvane::detail::entries)
