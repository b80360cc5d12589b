// image.h for callers: each function forwards to the image module, which is opened on first use
// (platform_module.h), so that libvips is loaded only by work that reads or writes images. JPEG
// photos of grey, YCbCr or RGB are opened here, and decoded for encoding here (photo_decoder.h)
// when the result has at most 16 MP, as they are encoded: a PNG's rows are compressed while the
// photo still decodes. PNG or JPEG bytes written by our own writers are counted by their own
// checks: resizing or converting a photo does not start libvips at all. A PNG file's type and size
// are read from its chunks (png_header.h), so inspecting one does not start it either.

#include "core/platform/image_module.h"
#include "core/platform/jpeg_encoder.h"
#include "core/platform/photo_decoder.h"
#include "core/platform/platform_error.h"
#include "core/platform/platform_module.h"
#include "core/platform/png_encoder.h"
#include "core/platform/png_header.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <new>
#include <stdexcept>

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
    ~ImageSourceState()
    {
        if (source != nullptr)
            module().closeSource(source);
    }

    // The module's source; a photo read here opens it on first need, from the same file or bytes.
    ModuleImageSource& moduleSource() const
    {
        std::lock_guard lock(opening);
        if (source == nullptr) {
            source = bytes.empty() ? module().openFile(path) : module().openBytes(bytes);
            if (source == nullptr)
                throw PlatformError("The image could not be read.");
        }
        return *source;
    }
    PhotoInput input() const { return PhotoInput{bytes.empty() ? path : std::filesystem::path(), bytes}; }

    mutable ModuleImageSource* source;
    mutable std::mutex opening;
    // Set for a JPEG photo read here: its header, and the file or the bytes it came from.
    std::optional<PhotoHeader> photo;
    // Set for a PNG file whose header was read here.
    std::optional<PngHeader> png;
    std::filesystem::path path;
    std::vector<std::uint8_t> bytes;
};

// A photo to decode here when it is encoded: where it comes from, its bound, and what it becomes.
struct PlannedPhoto {
    std::shared_ptr<const ImageSourceState> source;
    int maxDimension;
    ScaledSize size;
    int bands;

    // Throws PlatformError when the photo does not decode, memory running out included, as
    // decodeForEncoding did when it decoded at once.
    Bitmap decode(const PhotoRowSink& rows = {}) const
    {
        try {
            return decodePhoto(source->input(), maxDimension, rows);
        } catch (const std::runtime_error& e) {
            throw PlatformError(e.what());
        } catch (const std::bad_alloc&) {
            throw PlatformError("Out of memory while decoding the photo.");
        }
    }
};

struct DecodedImageState {
    explicit DecodedImageState(ModuleDecodedImage* made) : image(made) {}
    explicit DecodedImageState(Bitmap decoded) : image(nullptr), pixels(std::move(decoded)) {}
    explicit DecodedImageState(PlannedPhoto planned) : image(nullptr), photo(std::move(planned)) {}
    DecodedImageState(const DecodedImageState&) = delete;
    DecodedImageState& operator=(const DecodedImageState&) = delete;
    ~DecodedImageState()
    {
        if (image != nullptr)
            module().closeDecoded(image);
    }
    ModuleDecodedImage* image;
    // A photo that is decoded here once it is encoded.
    std::optional<PlannedPhoto> photo;
    // Or pixels made here (such a photo flattened), ready for our own writers.
    std::optional<Bitmap> pixels;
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
    if (std::optional<PhotoHeader> photo = readPhotoHeader(PhotoInput{path, {}})) {
        auto state = std::make_unique<detail::ImageSourceState>(nullptr);
        state->photo = photo;
        state->path = path;
        return ImageSource(std::move(state));
    }
    if (std::optional<PngHeader> png = readPngHeader(path)) {
        auto state = std::make_unique<detail::ImageSourceState>(nullptr);
        state->png = png;
        state->path = path;
        return ImageSource(std::move(state));
    }
    return adopt(detail::module().openFile(path), [](auto state) { return ImageSource(std::move(state)); });
}

std::optional<ImageSource> ImageSource::open(std::span<const std::uint8_t> bytes)
{
    std::optional<PhotoHeader> photo = bytes.empty() ? std::nullopt : readPhotoHeader(PhotoInput{{}, bytes});
    if (photo) {
        auto state = std::make_unique<detail::ImageSourceState>(nullptr);
        state->photo = photo;
        state->bytes.assign(bytes.begin(), bytes.end());
        return ImageSource(std::move(state));
    }
    return adopt(detail::module().openBytes(bytes), [](auto state) { return ImageSource(std::move(state)); });
}

std::optional<ImageSource> ImageSource::openDrawing(const std::filesystem::path& path)
{
    return adopt(detail::module().openDrawing(path), [](auto state) { return ImageSource(std::move(state)); });
}

const std::string& ImageSource::typeIdentifier() const
{
    static const std::string jpeg = "public.jpeg";
    static const std::string png = "public.png";
    if (state_->photo)
        return jpeg;
    return state_->png ? png : detail::module().typeIdentifier(state_->moduleSource());
}

const std::string& ImageSource::preferredExtension() const
{
    static const std::string jpeg = "jpeg";
    static const std::string png = "png";
    if (state_->photo)
        return jpeg;
    return state_->png ? png : detail::module().preferredExtension(state_->moduleSource());
}

int ImageSource::imageCount() const
{
    return state_->photo ? 1 : detail::module().imageCount(state_->moduleSource());
}

PixelSize ImageSource::pixelSize() const
{
    if (state_->photo)
        return PixelSize{state_->photo->width, state_->photo->height};
    if (state_->png)
        return PixelSize{state_->png->width, state_->png->height};
    return detail::module().pixelSize(state_->moduleSource());
}

std::map<std::string, std::string> ImageSource::headerFields() const
{
    return detail::module().headerFields(state_->moduleSource());
}

Bitmap ImageSource::decode(int maxDimension) const
{
    return detail::module().decode(state_->moduleSource(), maxDimension);
}

namespace {

// The largest result decoded here. A photo decoded here is held whole, and our writers keep the
// compressed bytes beside it; the module streams its pixels into the encoder instead, so a larger
// result (an 80 MP photo kept at full size) goes there.
constexpr double maxPhotoPixels = 16'000'000;

bool decodesHere(const std::optional<PhotoHeader>& photo, int maxDimension)
{
    if (!photo || !photo->decodable || maxDimension < 1)
        return false;
    const ScaledSize size = boundedSize(photo->width, photo->height, maxDimension);
    return static_cast<double>(size.width) * static_cast<double>(size.height) <= maxPhotoPixels;
}

} // namespace

DecodedImage ImageSource::decodeForEncoding(int maxDimension) const
{
    if (decodesHere(state_->photo, maxDimension)) {
        const int bands = state_->photo->grey ? 1 : 3;
        return DecodedImage(std::make_unique<detail::DecodedImageState>(
            detail::PlannedPhoto{state_, maxDimension, uprightSize(*state_->photo, maxDimension), bands}));
    }
    detail::ModuleDecodedImage* image = detail::module().decodeForEncoding(state_->moduleSource(), maxDimension);
    return DecodedImage(std::unique_ptr<detail::DecodedImageState>(new detail::DecodedImageState(image)));
}

DecodedImage::DecodedImage(std::unique_ptr<detail::DecodedImageState> state) : state_(std::move(state)) {}
DecodedImage::DecodedImage(DecodedImage&&) noexcept = default;
DecodedImage& DecodedImage::operator=(DecodedImage&&) noexcept = default;
DecodedImage::~DecodedImage() = default;

int DecodedImage::width() const
{
    if (state_->photo)
        return state_->photo->size.width;
    return state_->pixels ? state_->pixels->width() : detail::module().width(*state_->image);
}

int DecodedImage::height() const
{
    if (state_->photo)
        return state_->photo->size.height;
    return state_->pixels ? state_->pixels->height() : detail::module().height(*state_->image);
}

int DecodedImage::bands() const
{
    if (state_->photo)
        return state_->photo->bands;
    return state_->pixels ? state_->pixels->bands() : detail::module().bands(*state_->image);
}

bool DecodedImage::hasAlpha() const
{
    if (state_->photo)
        return false;
    return state_->pixels ? state_->pixels->hasAlpha() : detail::module().hasAlpha(*state_->image);
}

bool DecodedImage::decodes() const
{
    if (state_->photo) {
        try {
            state_->photo->decode();
            return true;
        } catch (const PlatformError&) {
            return false;
        }
    }
    return state_->pixels || detail::module().decodes(*state_->image);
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

namespace {

// The photo's PNG, its rows compressed on the decoder's second thread as they are reduced.
std::vector<std::uint8_t> encodePhotoPng(const detail::PlannedPhoto& photo)
{
    std::optional<PngRowWriter> writer;
    photo.decode([&writer](const Bitmap& image, int row) {
        if (row == 0)
            writer.emplace(image.width(), image.height(), image.bands());
        writer->addRow(image, row);
    });
    if (!writer)
        throw std::logic_error("photo decoded without rows");
    return writer->finish();
}

} // namespace

std::vector<std::uint8_t> encodeImage(const DecodedImage& image, ImageFormat format, double quality)
{
    if (image.state_->photo) {
        if (format == ImageFormat::png)
            return encodePhotoPng(*image.state_->photo);
        return encodeImage(image.state_->photo->decode(), format, quality);
    }
    if (image.state_->pixels)
        return encodeImage(*image.state_->pixels, format, quality);
    return detail::module().encodeDecoded(*image.state_->image, format, quality);
}

Bitmap flattenOntoWhite(const Bitmap& image)
{
    return detail::module().flattenBitmap(image);
}

DecodedImage flattenOntoWhite(const DecodedImage& image)
{
    if (image.state_->photo)
        return DecodedImage(
            std::make_unique<detail::DecodedImageState>(flattenOntoWhite(image.state_->photo->decode())));
    if (image.state_->pixels)
        return DecodedImage(std::make_unique<detail::DecodedImageState>(flattenOntoWhite(*image.state_->pixels)));
    detail::ModuleDecodedImage* flat = detail::module().flattenDecoded(*image.state_->image);
    return DecodedImage(std::unique_ptr<detail::DecodedImageState>(new detail::DecodedImageState(flat)));
}

int countImages(std::span<const std::uint8_t> bytes)
{
    // A PNG whose chunks read back, or a JPEG whose header does, is one image to the module too; only
    // other bytes (and these when they fail their check) go to the module.
    constexpr std::uint8_t pngSignature[] = {0x89, 'P', 'N', 'G'};
    if (bytes.size() >= 4 && std::equal(std::begin(pngSignature), std::end(pngSignature), bytes.begin()) &&
        pngStructureReads(bytes))
        return 1;
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff && jpegHeaderReads(bytes))
        return 1;
    return detail::module().countImages(bytes);
}

} // namespace sorvane
