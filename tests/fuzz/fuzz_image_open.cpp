// Hostile image bytes through our libvips wrapper: the header is read, and an image within the
// limits inspection sets is decoded small and encoded as PNG, as a thumbnail is.
#include "core/platform/image.h"
#include "core/platform/platform_error.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sorvane;
    try {
        auto source = ImageSource::open(std::span<const std::uint8_t>(data, size));
        if (!source)
            return 0;
        source->typeIdentifier();
        source->imageCount();
        source->headerFields();
        const PixelSize pixels = source->pixelSize();
        // The fuzzer's memory limit stands in for inspection's 80-megapixel limit.
        if (pixels.width < 1 || pixels.height < 1 || pixels.width > 4096 || pixels.height > 4096)
            return 0;
        encodeImage(source->decodeForEncoding(64), ImageFormat::png, 1.0);
    } catch (const PlatformError&) {
    }
    return 0;
}
