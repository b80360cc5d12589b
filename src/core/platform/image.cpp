// Raster images on libvips: type recognition, header reads, bounded decoding and PNG/JPEG
// encoding.

#include "core/platform/image.h"

#include "core/platform/jpeg_encoder.h"
#include "core/platform/platform_error.h"
#include "core/platform/png_encoder.h"

#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace sorvane {
namespace {

// The loaders we accept and the type each stands for. Every other loader is blocked, so the
// untrusted and exotic ones (ImageMagick for anything but BMP, PDF, SVG, matrix files, ...) never
// see user files. AVIF and HEIC share the HEIF loader and are told apart by the compression.
struct LoaderType {
    std::string_view vipsClass; // loader class; its File, Buffer and Source variants share it
    std::string_view identifier;
    std::string_view extension;
    // The loader maps a file source into memory. Another program that shortens the file meanwhile
    // would end the process with SIGBUS, so these loaders get a copy of the file in memory.
    bool mapsFile = false;
};

constexpr LoaderType loaderTypes[] = {
    {"VipsForeignLoadJpeg", "public.jpeg", "jpeg"},
    {"VipsForeignLoadPng", "public.png", "png"},
    {"VipsForeignLoadTiff", "public.tiff", "tiff"},
    {"VipsForeignLoadWebp", "org.webmproject.webp", "webp", true},
    {"VipsForeignLoadNsgif", "com.compuserve.gif", "gif", true},
    {"VipsForeignLoadHeif", "public.heic", "heic"},
    // ImageMagick is only asked about data that starts with the BMP signature.
    {"VipsForeignLoadMagick", "com.microsoft.bmp", "bmp"},
};
constexpr LoaderType avifType{"VipsForeignLoadHeif", "public.avif", "avif"};
// Never found by content: only ImageSource::openDrawing takes it.
constexpr LoaderType svgType{"VipsForeignLoadSvg", "public.svg-image", "svg"};

// libvips's error text for this thread's last failure, which is then cleared.
std::string takeVipsError(std::string_view fallback)
{
    char* text = vips_error_buffer_copy();
    std::string message = text != nullptr ? text : "";
    g_free(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    return message.empty() ? std::string(fallback) : message;
}

[[noreturn]] void throwVipsError(std::string_view fallback)
{
    throw PlatformError(takeVipsError(fallback));
}

void ignoreLogMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void ensureVips()
{
    static const bool ready = [] {
        if (VIPS_INIT("sorvane") != 0) {
            return false;
        }
        // libvips warns on stderr about damaged or unusual files it still reads; the app keeps no
        // log and a real failure reaches the caller as an exception.
        g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, ignoreLogMessage, nullptr);
        // Every call works on new data; cached operations would only hold memory.
        vips_cache_set_max(8);
        vips_cache_set_max_mem(32 * 1024 * 1024);
        vips_cache_set_max_files(8);
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (const LoaderType& type : loaderTypes) {
            vips_operation_block_set(std::string(type.vipsClass).c_str(), FALSE);
        }
        // Allowed to run, but content recognition (typeForLoader) still refuses SVG: drawings
        // arrive only through openDrawing.
        vips_operation_block_set(std::string(svgType.vipsClass).c_str(), FALSE);
        return true;
    }();
    if (!ready) {
        throwVipsError("libvips could not start.");
    }
}

struct ObjectUnref {
    void operator()(void* object) const noexcept { g_object_unref(object); }
};
using ImagePtr = std::unique_ptr<VipsImage, ObjectUnref>;
using SourcePtr = std::unique_ptr<VipsSource, ObjectUnref>;

struct GFree {
    void operator()(void* p) const noexcept { g_free(p); }
};

bool startsWithBmpSignature(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

bool fileStartsWithBmpSignature(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[2] = {};
    return in.read(head, 2) && head[0] == 'B' && head[1] == 'M';
}

std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The type of the loader class that libvips picked for some content.
const LoaderType* typeForLoader(const char* loaderClass, bool bmpSignature)
{
    if (loaderClass == nullptr) {
        return nullptr;
    }
    std::string_view name(loaderClass);
    for (std::string_view suffix : {"File", "Buffer", "Source"}) {
        if (name.ends_with(suffix)) {
            name.remove_suffix(suffix.size());
            break;
        }
    }
    for (const LoaderType& type : loaderTypes) {
        if (type.vipsClass == name) {
            if (type.vipsClass == "VipsForeignLoadMagick" && !bmpSignature) {
                return nullptr;
            }
            return &type;
        }
    }
    return nullptr;
}

// The decoded thumbnail as 8-bit sRGB with 3 bands, or 4 with alpha.
ImagePtr toRgb8(ImagePtr image)
{
    VipsImage* out = nullptr;
    if (image->Type != VIPS_INTERPRETATION_sRGB || image->BandFmt != VIPS_FORMAT_UCHAR) {
        if (vips_colourspace(image.get(), &out, VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
            throwVipsError("The image could not be converted to RGB.");
        }
        image.reset(out);
    }
    if (image->BandFmt != VIPS_FORMAT_UCHAR) {
        if (vips_cast_uchar(image.get(), &out, nullptr) != 0) {
            throwVipsError("The image could not be converted to 8 bits.");
        }
        image.reset(out);
    }
    if (image->Bands > 4 || image->Bands == 2) {
        // Extra channels beyond RGB + alpha (or grey + alpha left by an unusual profile).
        const int keep = image->Bands == 2 ? 1 : 4;
        if (vips_extract_band(image.get(), &out, 0, "n", keep, nullptr) != 0) {
            throwVipsError("The image has unsupported channels.");
        }
        image.reset(out);
    }
    return image;
}

Bitmap toBitmap(VipsImage* image)
{
    std::size_t size = 0;
    void* pixels = vips_image_write_to_memory(image, &size);
    if (pixels == nullptr) {
        throwVipsError("The image could not be decoded.");
    }
    return Bitmap::adopt(image->Xsize, image->Ysize, image->Bands, static_cast<std::uint8_t*>(pixels),
                         [](std::uint8_t* p) { g_free(p); });
}

// A Bitmap seen as a libvips image, without copying its pixels.
ImagePtr wrap(const Bitmap& bitmap)
{
    VipsImage* image = vips_image_new_from_memory(bitmap.data(), bitmap.byteCount(), bitmap.width(), bitmap.height(),
                                                  bitmap.bands(), VIPS_FORMAT_UCHAR);
    if (image == nullptr) {
        throwVipsError("The image could not be read.");
    }
    image->Type = bitmap.bands() <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
    return ImagePtr(image);
}

ImagePtr flattenWhite(ImagePtr image)
{
    if (image->Bands != 2 && image->Bands != 4) {
        return image;
    }
    const double white[] = {255, 255, 255};
    VipsArrayDouble* background = vips_array_double_new(white, image->Bands - 1);
    VipsImage* out = nullptr;
    const int failed = vips_flatten(image.get(), &out, "background", background, nullptr);
    vips_area_unref(VIPS_AREA(background));
    if (failed != 0) {
        throwVipsError("The image could not be flattened.");
    }
    ImagePtr flat(out);
    // Flattening computes in floating point; cast back to 8 bits per sample.
    if (vips_cast_uchar(flat.get(), &out, nullptr) != 0) {
        throwVipsError("The image could not be flattened.");
    }
    return ImagePtr(out);
}

} // namespace

namespace detail {

struct ImageSourceState {
    std::filesystem::path path;      // set for files read through a file source
    std::vector<std::uint8_t> bytes; // set for bytes and for BMP files
    ImagePtr header;                 // opened lazily by libvips: no pixels decoded
    const LoaderType* type = nullptr;
    std::string identifier;
    std::string extension;

    bool fromBytes() const { return path.empty(); }
};

struct DecodedImageState {
    ImagePtr image;
    // The file or bytes and the bound, to decode the image again on its own.
    std::shared_ptr<const ImageSourceState> source;
    int maxDimension = 0;
};

} // namespace detail

namespace {

using detail::ImageSourceState;

// The header of an image held in memory (no pixels decoded) and its type; null when the bytes are
// not a recognised image. The bytes must outlive the returned image.
ImagePtr readBufferHeader(std::span<const std::uint8_t> bytes, const LoaderType*& type)
{
    type = typeForLoader(vips_foreign_find_load_buffer(bytes.data(), bytes.size()), startsWithBmpSignature(bytes));
    if (type == nullptr) {
        return nullptr;
    }
    return ImagePtr(
        vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
}

// Reads the header and settles the type; false when the content is not a recognised image.
bool readHeader(ImageSourceState& state)
{
    VipsImage* header = nullptr;
    if (state.fromBytes()) {
        header = readBufferHeader(state.bytes, state.type).release();
    } else {
        SourcePtr source(vips_source_new_from_file(state.path.c_str()));
        if (source) {
            state.type = typeForLoader(vips_foreign_find_load_source(source.get()), false);
            if (state.type != nullptr && state.type->mapsFile) {
                source.reset();
                state.bytes = readWholeFile(state.path);
                state.path.clear();
                return !state.bytes.empty() && readHeader(state);
            }
            if (state.type != nullptr) {
                header = vips_image_new_from_source(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
            }
        }
    }
    if (header == nullptr) {
        vips_error_clear();
        return false;
    }
    state.header.reset(header);
    if (state.type->vipsClass == "VipsForeignLoadHeif") {
        const char* compression = nullptr;
        if (vips_image_get_typeof(header, "heif-compression") != 0 &&
            vips_image_get_string(header, "heif-compression", &compression) == 0 && compression != nullptr &&
            std::string_view(compression) == "av1") {
            state.type = &avifType;
        }
    }
    state.identifier = state.type->identifier;
    state.extension = state.type->extension;
    return true;
}

// The JPEG decoder's own scale (1/2, 1/4 or 1/8) that keeps the longer side at least the bound
// and the shorter side at least one pixel; 1 for other types or when no such scale exists. The
// loader sizes a shrunk image by whole divisions: a side shorter than the shrink would become an
// empty image, which libvips stops the whole process on instead of failing.
int jpegShrink(const ImageSourceState& state, int maxDimension)
{
    if (state.type->vipsClass != "VipsForeignLoadJpeg") {
        return 1;
    }
    const int longer = std::max(state.header->Xsize, state.header->Ysize);
    const int shorter = std::min(state.header->Xsize, state.header->Ysize);
    for (int shrink : {8, 4, 2}) {
        if (longer / shrink >= maxDimension && shorter / shrink >= 1) {
            return shrink;
        }
    }
    return 1;
}

ImagePtr loadJpegShrunk(const ImageSourceState& state, int shrink)
{
    VipsImage* image = nullptr;
    int failed = 0;
    if (state.fromBytes()) {
        failed = vips_jpegload_buffer(const_cast<std::uint8_t*>(state.bytes.data()), state.bytes.size(), &image,
                                      "shrink", shrink, "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    } else {
        SourcePtr source(vips_source_new_from_file(state.path.c_str()));
        failed = !source ? -1
                         : vips_jpegload_source(source.get(), &image, "shrink", shrink, "access",
                                                VIPS_ACCESS_SEQUENTIAL, nullptr);
    }
    if (failed != 0 || image == nullptr) {
        throwVipsError("The image could not be decoded.");
    }
    return ImagePtr(image);
}

} // namespace

ImageSource::ImageSource(std::unique_ptr<detail::ImageSourceState> state) : state_(std::move(state)) {}
ImageSource::ImageSource(ImageSource&&) noexcept = default;
ImageSource& ImageSource::operator=(ImageSource&&) noexcept = default;
ImageSource::~ImageSource() = default;

std::optional<ImageSource> ImageSource::open(const std::filesystem::path& path)
{
    ensureVips();
    auto state = std::make_unique<ImageSourceState>();
    // ImageMagick, the BMP decoder, reads from memory only.
    if (fileStartsWithBmpSignature(path)) {
        state->bytes = readWholeFile(path);
        if (state->bytes.empty()) {
            return std::nullopt;
        }
    } else {
        state->path = path;
    }
    if (!readHeader(*state)) {
        return std::nullopt;
    }
    return ImageSource(std::move(state));
}

std::optional<ImageSource> ImageSource::open(std::span<const std::uint8_t> bytes)
{
    ensureVips();
    if (bytes.empty()) {
        return std::nullopt;
    }
    auto state = std::make_unique<ImageSourceState>();
    state->bytes.assign(bytes.begin(), bytes.end());
    if (!readHeader(*state)) {
        return std::nullopt;
    }
    return ImageSource(std::move(state));
}

std::optional<ImageSource> ImageSource::openDrawing(const std::filesystem::path& path)
{
    ensureVips();
    auto state = std::make_unique<ImageSourceState>();
    state->bytes = readWholeFile(path);
    if (state->bytes.empty()) {
        return std::nullopt;
    }
    const char* loader = vips_foreign_find_load_buffer(state->bytes.data(), state->bytes.size());
    if (loader == nullptr || std::string_view(loader) != "VipsForeignLoadSvgBuffer") {
        vips_error_clear();
        return std::nullopt;
    }
    VipsImage* header = vips_image_new_from_buffer(state->bytes.data(), state->bytes.size(), "", "access",
                                                   VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (header == nullptr) {
        vips_error_clear();
        return std::nullopt;
    }
    state->header.reset(header);
    state->type = &svgType;
    state->identifier = svgType.identifier;
    state->extension = svgType.extension;
    return ImageSource(std::move(state));
}

const std::string& ImageSource::typeIdentifier() const
{
    return state_->identifier;
}
const std::string& ImageSource::preferredExtension() const
{
    return state_->extension;
}

int ImageSource::imageCount() const
{
    return std::max(1, vips_image_get_n_pages(state_->header.get()));
}

PixelSize ImageSource::pixelSize() const
{
    return PixelSize{state_->header->Xsize, state_->header->Ysize};
}

std::map<std::string, std::string> ImageSource::headerFields() const
{
    VipsImage* header = state_->header.get();
    std::map<std::string, std::string> fields;
    gchar** names = vips_image_get_fields(header);
    for (gchar** name = names; name != nullptr && *name != nullptr; ++name) {
        char* value = nullptr;
        if (vips_image_get_as_string(header, *name, &value) == 0 && value != nullptr)
            fields.emplace(*name, value);
        g_free(value);
    }
    g_strfreev(names);
    vips_error_clear();
    return fields;
}

namespace {

// Colour held as an embedded profile (Display P3, Adobe RGB, a press CMYK profile, ...): the pixels
// mean what the profile says, while the PNG and JPEG written carry no profile and are read as sRGB,
// so they are converted. RGB images without a profile are taken as sRGB already and are not
// touched; grey images keep their single band.
bool hasRgbProfile(const ImageSourceState& state)
{
    const VipsImage* header = state.header.get();
    return header->Bands >= 3 && header->Type != VIPS_INTERPRETATION_CMYK &&
           vips_image_get_typeof(header, VIPS_META_ICC_NAME) != 0;
}

bool isCmyk(const ImageSourceState& state)
{
    return state.header->Type == VIPS_INTERPRETATION_CMYK;
}

// The image converted from its embedded profile to sRGB, 8 bits per sample; `fallback` stands in
// for a missing or unusable profile ("srgb" or "cmyk", libvips's built-in profiles). Perceptual:
// every profile has it (press profiles may have no colorimetric tables), and for the matrix
// profiles of cameras and phones it is the same as colorimetric.
ImagePtr embeddedProfileToSrgb(ImagePtr image, const char* fallback)
{
    VipsImage* out = nullptr;
    if (vips_icc_transform(image.get(), &out, "srgb", "embedded", TRUE, "input_profile", fallback, "intent",
                           VIPS_INTENT_PERCEPTUAL, nullptr) != 0) {
        throwVipsError("The image's colour profile could not be applied.");
    }
    return ImagePtr(out);
}

// The first image as it is stored, read sequentially.
ImagePtr loadStored(const ImageSourceState& state)
{
    VipsImage* image = nullptr;
    if (state.fromBytes()) {
        image = vips_image_new_from_buffer(state.bytes.data(), state.bytes.size(), "", "access", VIPS_ACCESS_SEQUENTIAL,
                                           nullptr);
    } else if (SourcePtr source(vips_source_new_from_file(state.path.c_str())); source) {
        image = vips_image_new_from_source(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    }
    if (image == nullptr) {
        throwVipsError("The image could not be decoded.");
    }
    return ImagePtr(image);
}

// The first image fitted into a maxDimension square, shrinking only, with the orientation tag
// applied and its colour in sRGB. Pixels are computed when the result is written.
ImagePtr thumbnail(const ImageSourceState& state, int maxDimension)
{
    if (maxDimension < 1) {
        throw std::invalid_argument("image decode bound below 1 pixel");
    }
    VipsImage* out = nullptr;
    int failed = 0;
    const int shrink = jpegShrink(state, maxDimension);
    if (isCmyk(state)) {
        // vips_thumbnail turns CMYK into RGB with a default press profile and ignores the one in
        // the file, so the file's own profile is applied first (to the image shrunk on load).
        ImagePtr loaded =
            state.type->vipsClass == "VipsForeignLoadJpeg" ? loadJpegShrunk(state, shrink) : loadStored(state);
        ImagePtr rgb = embeddedProfileToSrgb(std::move(loaded), "cmyk");
        failed = vips_thumbnail_image(rgb.get(), &out, maxDimension, "height", maxDimension, "size", VIPS_SIZE_DOWN,
                                      nullptr);
    } else if (shrink > 1) {
        // vips_thumbnail leaves JPEG shrink-on-load out below a factor of 4, to keep a factor of 2
        // for its resampler; libjpeg's scaled decoding is good enough for that and two to three
        // times faster, so decode at 1/2, 1/4 or 1/8 size, never below the bound, and scale the rest.
        ImagePtr loaded = loadJpegShrunk(state, shrink);
        failed = vips_thumbnail_image(loaded.get(), &out, maxDimension, "height", maxDimension, "size", VIPS_SIZE_DOWN,
                                      nullptr);
    } else if (state.fromBytes()) {
        failed = vips_thumbnail_buffer(const_cast<std::uint8_t*>(state.bytes.data()), state.bytes.size(), &out,
                                       maxDimension, "height", maxDimension, "size", VIPS_SIZE_DOWN, nullptr);
    } else {
        SourcePtr source(vips_source_new_from_file(state.path.c_str()));
        failed = !source ? -1
                         : vips_thumbnail_source(source.get(), &out, maxDimension, "height", maxDimension, "size",
                                                 VIPS_SIZE_DOWN, nullptr);
    }
    if (failed != 0 || out == nullptr) {
        throwVipsError("The image could not be decoded.");
    }
    ImagePtr image(out);
    // After scaling: the profile is applied to the pixels that are kept, not to the full image.
    if (hasRgbProfile(state))
        image = embeddedProfileToSrgb(std::move(image), "srgb");
    return image;
}

// PNG or JPEG bytes of an image with 8-bit samples.
std::vector<std::uint8_t> encodeVipsImage(ImagePtr input, ImageFormat format, double quality)
{
    void* data = nullptr;
    std::size_t size = 0;
    int failed = 0;
    if (format == ImageFormat::png) {
        failed = vips_pngsave_buffer(input.get(), &data, &size, "compression", 1, "filter",
                                     VIPS_FOREIGN_PNG_FILTER_NONE, "strip", TRUE, nullptr);
    } else {
        ImagePtr flat = flattenWhite(std::move(input));
        const double q = std::clamp(std::isnan(quality) ? 1.0 : std::min(quality, 1.0), 0.01, 1.0);
        const int jpegQuality = std::clamp(static_cast<int>(std::lround(q * 100)), 1, 100);
        // Chroma at half resolution, as most JPEG writers store it: libvips keeps it whole from
        // quality 90 up, which makes files about a tenth larger and slower to write.
        failed = vips_jpegsave_buffer(flat.get(), &data, &size, "Q", jpegQuality, "strip", TRUE, "subsample_mode",
                                      VIPS_FOREIGN_SUBSAMPLE_ON, nullptr);
    }
    std::unique_ptr<void, GFree> owned(data);
    if (failed != 0 || data == nullptr) {
        throwVipsError("The image could not be encoded.");
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

} // namespace

Bitmap ImageSource::decode(int maxDimension) const
{
    ImagePtr image = toRgb8(thumbnail(*state_, maxDimension));
    return toBitmap(image.get());
}

namespace {

// The thumbnail as 8-bit samples, grey kept grey, not yet computed.
ImagePtr encodableThumbnail(const ImageSourceState& state, int maxDimension)
{
    ImagePtr image = thumbnail(state, maxDimension);
    const bool grey8 = image->Type == VIPS_INTERPRETATION_B_W && image->BandFmt == VIPS_FORMAT_UCHAR &&
                       (image->Bands == 1 || image->Bands == 2);
    return grey8 ? std::move(image) : toRgb8(std::move(image));
}

} // namespace

DecodedImage ImageSource::decodeForEncoding(int maxDimension) const
{
    auto state = std::make_unique<detail::DecodedImageState>();
    state->image = encodableThumbnail(*state_, maxDimension);
    state->source = state_;
    state->maxDimension = maxDimension;
    return DecodedImage(std::move(state));
}

DecodedImage::DecodedImage(std::unique_ptr<detail::DecodedImageState> state) : state_(std::move(state)) {}
DecodedImage::DecodedImage(DecodedImage&&) noexcept = default;
DecodedImage& DecodedImage::operator=(DecodedImage&&) noexcept = default;
DecodedImage::~DecodedImage() = default;

int DecodedImage::width() const
{
    return state_->image->Xsize;
}
int DecodedImage::height() const
{
    return state_->image->Ysize;
}
int DecodedImage::bands() const
{
    return state_->image->Bands;
}
bool DecodedImage::hasAlpha() const
{
    return bands() == 2 || bands() == 4;
}

bool DecodedImage::decodes() const
{
    try {
        // A fresh pipeline: the one that failed may have read its sequential source partly.
        ImagePtr image = encodableThumbnail(*state_->source, state_->maxDimension);
        ImagePtr decoded(vips_image_copy_memory(image.get()));
        if (!decoded) {
            vips_error_clear();
        }
        return decoded != nullptr;
    } catch (const PlatformError&) {
        return false;
    }
}

std::vector<std::uint8_t> encodeImage(const Bitmap& image, ImageFormat format, double quality)
{
    // Our own writers: a grey picture held as RGB (a rendered text page, a black and white scan)
    // is written grey, the same pixels in a third of the samples.
    if (format == ImageFormat::png)
        return encodePng(image);
    try {
        if (!image.hasAlpha())
            return encodeJpeg(image, jpegQuality(quality));
        return encodeJpeg(flattenOntoWhite(image), jpegQuality(quality));
    } catch (const std::runtime_error& e) {
        throw PlatformError(e.what());
    }
}

std::vector<std::uint8_t> encodeImage(const DecodedImage& image, ImageFormat format, double quality)
{
    ensureVips();
    g_object_ref(image.state_->image.get());
    return encodeVipsImage(ImagePtr(image.state_->image.get()), format, quality);
}

DecodedImage flattenOntoWhite(const DecodedImage& image)
{
    ensureVips();
    g_object_ref(image.state_->image.get());
    auto state = std::make_unique<detail::DecodedImageState>();
    state->image = flattenWhite(ImagePtr(image.state_->image.get()));
    state->source = image.state_->source;
    state->maxDimension = image.state_->maxDimension;
    return DecodedImage(std::move(state));
}

Bitmap flattenOntoWhite(const Bitmap& image)
{
    ensureVips();
    ImagePtr flat = flattenWhite(wrap(image));
    return toBitmap(flat.get());
}

int countImages(std::span<const std::uint8_t> bytes)
{
    ensureVips();
    if (bytes.empty()) {
        return 0;
    }
    const LoaderType* type = nullptr;
    const ImagePtr header = readBufferHeader(bytes, type);
    if (!header) {
        vips_error_clear();
        return 0;
    }
    return std::max(1, vips_image_get_n_pages(header.get()));
}

} // namespace sorvane
