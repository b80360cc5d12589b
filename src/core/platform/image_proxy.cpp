// image.h for callers: each function forwards to the image module, which is opened on first use
// (platform_module.h), so that libvips is loaded only by work that reads or writes images.

#include "core/platform/image_module.h"
#include "core/platform/jpeg_encoder.h"
#include "core/platform/platform_error.h"
#include "core/platform/platform_module.h"
#include "core/platform/png_encoder.h"

namespace sorvane {

namespace detail {

namespace {

const ImageModule& module()
{
    return *static_cast<const ImageModule*>(platformModuleEntries(PlatformModule::image));
}

} // namespace

struct ImageSourceState {
    explicit ImageSourceState(ModuleImageSource* opened) : source(opened) {}
    ImageSourceState(const ImageSourceState&) = delete;
    ImageSourceState& operator=(const ImageSourceState&) = delete;
    ~ImageSourceState() { module().closeSource(source); }
    ModuleImageSource* source;
};

struct DecodedImageState {
    explicit DecodedImageState(ModuleDecodedImage* made) : image(made) {}
    DecodedImageState(const DecodedImageState&) = delete;
    DecodedImageState& operator=(const DecodedImageState&) = delete;
    ~DecodedImageState() { module().closeDecoded(image); }
    ModuleDecodedImage* image;
};

} // namespace detail

namespace {

std::optional<ImageSource> adopt(detail::ModuleImageSource* source, auto make)
{
    if (source == nullptr)
        return std::nullopt;
    return make(std::unique_ptr<detail::ImageSourceState>(new detail::ImageSourceState(source)));
}

} // namespace

ImageSource::ImageSource(std::unique_ptr<detail::ImageSourceState> state) : state_(std::move(state)) {}
ImageSource::ImageSource(ImageSource&&) noexcept = default;
ImageSource& ImageSource::operator=(ImageSource&&) noexcept = default;
ImageSource::~ImageSource() = default;

std::optional<ImageSource> ImageSource::open(const std::filesystem::path& path)
{
    return adopt(detail::module().openFile(path), [](auto state) { return ImageSource(std::move(state)); });
}

std::optional<ImageSource> ImageSource::open(std::span<const std::uint8_t> bytes)
{
    return adopt(detail::module().openBytes(bytes), [](auto state) { return ImageSource(std::move(state)); });
}

std::optional<ImageSource> ImageSource::openDrawing(const std::filesystem::path& path)
{
    return adopt(detail::module().openDrawing(path), [](auto state) { return ImageSource(std::move(state)); });
}

const std::string& ImageSource::typeIdentifier() const
{
    return detail::module().typeIdentifier(*state_->source);
}

const std::string& ImageSource::preferredExtension() const
{
    return detail::module().preferredExtension(*state_->source);
}

int ImageSource::imageCount() const
{
    return detail::module().imageCount(*state_->source);
}

PixelSize ImageSource::pixelSize() const
{
    return detail::module().pixelSize(*state_->source);
}

std::map<std::string, std::string> ImageSource::headerFields() const
{
    return detail::module().headerFields(*state_->source);
}

Bitmap ImageSource::decode(int maxDimension) const
{
    return detail::module().decode(*state_->source, maxDimension);
}

DecodedImage ImageSource::decodeForEncoding(int maxDimension) const
{
    detail::ModuleDecodedImage* image = detail::module().decodeForEncoding(*state_->source, maxDimension);
    return DecodedImage(std::unique_ptr<detail::DecodedImageState>(new detail::DecodedImageState(image)));
}

DecodedImage::DecodedImage(std::unique_ptr<detail::DecodedImageState> state) : state_(std::move(state)) {}
DecodedImage::DecodedImage(DecodedImage&&) noexcept = default;
DecodedImage& DecodedImage::operator=(DecodedImage&&) noexcept = default;
DecodedImage::~DecodedImage() = default;

int DecodedImage::width() const
{
    return detail::module().width(*state_->image);
}

int DecodedImage::height() const
{
    return detail::module().height(*state_->image);
}

int DecodedImage::bands() const
{
    return detail::module().bands(*state_->image);
}

bool DecodedImage::hasAlpha() const
{
    return detail::module().hasAlpha(*state_->image);
}

bool DecodedImage::decodes() const
{
    return detail::module().decodes(*state_->image);
}

std::vector<std::uint8_t> encodeImage(const Bitmap& image, ImageFormat format, double quality)
{
    // Our own writers need no libvips: PNG, and JPEG of an image without alpha to flatten.
    if (format == ImageFormat::png)
        return encodePng(image);
    if (!image.hasAlpha()) {
        try {
            return encodeJpeg(image, jpegQuality(quality));
        } catch (const std::runtime_error& e) {
            throw PlatformError(e.what());
        }
    }
    return detail::module().encodeBitmap(image, format, quality);
}

std::vector<std::uint8_t> encodeImage(const DecodedImage& image, ImageFormat format, double quality)
{
    return detail::module().encodeDecoded(*image.state_->image, format, quality);
}

Bitmap flattenOntoWhite(const Bitmap& image)
{
    return detail::module().flattenBitmap(image);
}

DecodedImage flattenOntoWhite(const DecodedImage& image)
{
    detail::ModuleDecodedImage* flat = detail::module().flattenDecoded(*image.state_->image);
    return DecodedImage(std::unique_ptr<detail::DecodedImageState>(new detail::DecodedImageState(flat)));
}

int countImages(std::span<const std::uint8_t> bytes)
{
    return detail::module().countImages(bytes);
}

} // namespace sorvane
