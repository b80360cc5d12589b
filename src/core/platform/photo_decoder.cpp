// JPEG photos decoded, scaled, turned upright and converted to sRGB without the image library
// (see photo_decoder.h). libjpeg's failures jump back into the small functions below that hold
// only plain data (jpeg_errors.h).

#include "core/platform/photo_decoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <string>
#include <thread>

#include <jpeglib.h>
#include <lcms2.h>
// After jpeglib.h, which it needs.
#include "core/platform/jpeg_errors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sorvane {
namespace {

// One decompression; plain data, destroyed by the Decoder that owns it.
struct Decompression {
    jpeg_decompress_struct info;
    jpeg::Errors errors;
    std::FILE* file;
};

// Which marker segments a header read keeps: always the Exif one, for its orientation, and for a
// decoding the ICC profile's too (maybe in parts), for colour.
enum class Markers { exif, exifAndProfile };

bool readHeader(Decompression& d, const PhotoInput& input, Markers markers)
{
    if (setjmp(d.errors.jump) != 0)
        return false;
    jpeg_create_decompress(&d.info);
    if (d.file != nullptr)
        jpeg_stdio_src(&d.info, d.file);
    else
        jpeg_mem_src(&d.info, input.bytes.data(), static_cast<unsigned long>(input.bytes.size()));
    jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xffff);
    if (markers == Markers::exifAndProfile)
        jpeg_save_markers(&d.info, JPEG_APP0 + 2, 0xffff);
    return jpeg_read_header(&d.info, TRUE) == JPEG_HEADER_OK;
}

// The embedded ICC profile, malloc'ed by libjpeg; false when reading it failed.
bool readProfile(Decompression& d, JOCTET** profile, unsigned* length)
{
    if (setjmp(d.errors.jump) != 0)
        return false;
    jpeg_read_icc_profile(&d.info, profile, length);
    return true;
}

bool startDecoding(Decompression& d)
{
    if (setjmp(d.errors.jump) != 0)
        return false;
    return jpeg_start_decompress(&d.info) == TRUE;
}

// Reads up to `count` rows into `rows`: how many were read, or -1 when libjpeg failed.
int readBatch(Decompression& d, JSAMPROW* rows, JDIMENSION count)
{
    if (setjmp(d.errors.jump) != 0)
        return -1;
    return static_cast<int>(jpeg_read_scanlines(&d.info, rows, count));
}

class Decoder {
public:
    // `whole`: the whole file will be read, not only its header.
    Decoder(const PhotoInput& input, bool whole) : input_(input)
    {
        // Warnings (a file cut short, a damaged marker) are not failures: the decoder goes on, as
        // the image library does with its default settings.
        d_.info.err = jpeg::useErrors(d_.errors);
        if (input.bytes.empty()) {
            d_.file = std::fopen(input.path.c_str(), "rb");
            if (d_.file == nullptr)
                throw std::runtime_error("The photo could not be opened.");
            // libjpeg asks for 4 KB at a time; one read of 1 MB serves 256 of those asks. A
            // header needs no more than a few of them.
            if (whole)
                std::setvbuf(d_.file, nullptr, _IOFBF, 1 << 20);
        }
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    ~Decoder()
    {
        jpeg_destroy_decompress(&d_.info);
        if (d_.file != nullptr)
            std::fclose(d_.file);
    }

    bool readHeader(Markers markers) { return sorvane::readHeader(d_, input_, markers); }
    [[noreturn]] void fail() const
    {
        throw std::runtime_error(std::string("JPEG decoding failed: ") + d_.errors.message);
    }
    jpeg_decompress_struct& info() { return d_.info; }
    Decompression& decompression() { return d_; }

private:
    const PhotoInput& input_;
    Decompression d_{};
};

bool startsLikeJpeg(const PhotoInput& input)
{
    std::array<std::uint8_t, 3> head{};
    if (!input.bytes.empty()) {
        if (input.bytes.size() < head.size())
            return false;
        std::copy_n(input.bytes.begin(), head.size(), head.begin());
    } else {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(input.path.c_str(), "rb"), std::fclose);
        if (!file || std::fread(head.data(), 1, head.size(), file.get()) != head.size())
            return false;
    }
    return head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff;
}

bool isDecodable(const jpeg_decompress_struct& info)
{
    return info.data_precision == 8 &&
           ((info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1) ||
            ((info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB) && info.num_components == 3));
}

int orientationOf(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1) {
            const std::span<const std::uint8_t> data(marker->data, marker->data_length);
            if (data.size() >= 6 && std::memcmp(data.data(), "Exif\0\0", 6) == 0)
                return exifOrientation(data);
        }
    }
    return 1;
}

// The conversion of pixels from an embedded profile to sRGB (perceptual: the same as colorimetric
// for the matrix profiles of cameras and phones, and every profile has it). A profile that is not
// an RGB profile or cannot be read converts nothing: untagged RGB is sRGB already.
class SrgbConversion {
public:
    explicit SrgbConversion(std::span<const std::uint8_t> profile)
    {
        if (profile.empty())
            return;
        cmsHPROFILE source = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
        if (source == nullptr)
            return;
        if (cmsGetColorSpace(source) == cmsSigRgbData) {
            cmsHPROFILE srgb = cmsCreate_sRGBProfile();
            if (srgb != nullptr) {
                // No one-pixel cache: neighbouring pixels of a photo rarely repeat exactly.
                transform_ =
                    cmsCreateTransform(source, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
                cmsCloseProfile(srgb);
            }
        }
        cmsCloseProfile(source);
    }
    SrgbConversion(const SrgbConversion&) = delete;
    SrgbConversion& operator=(const SrgbConversion&) = delete;
    ~SrgbConversion()
    {
        if (transform_ != nullptr)
            cmsDeleteTransform(transform_);
    }

    bool converts() const { return transform_ != nullptr; }
    // Converts `count` RGB pixels in place.
    void apply(std::uint8_t* pixels, std::size_t count) const
    {
        constexpr std::size_t run = 1 << 20;
        for (std::size_t at = 0; at < count; at += run)
            cmsDoTransform(transform_, pixels + 3 * at, pixels + 3 * at,
                           static_cast<cmsUInt32Number>(std::min(run, count - at)));
    }

private:
    cmsHTRANSFORM transform_ = nullptr;
};

double lanczos3(double x)
{
    x = std::abs(x);
    if (x < 1e-9)
        return 1.0;
    if (x >= 3.0)
        return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// For each output position, the first input index and the weights of the inputs from there on
// (normalised to sum 1; taps that would fall outside the image go to its edge pixel).
struct Taps {
    std::vector<int> first;
    std::vector<float> weights; // `width` per output position
    int width = 0;
};

Taps lanczosTaps(int in, int out)
{
    const double scale = static_cast<double>(in) / out;
    const double support = 3.0 * scale;
    Taps taps;
    taps.width = std::min(in, static_cast<int>(std::ceil(2 * support)) + 1);
    taps.first.resize(static_cast<std::size_t>(out));
    taps.weights.assign(static_cast<std::size_t>(out) * static_cast<std::size_t>(taps.width), 0.0f);
    std::vector<double> w(static_cast<std::size_t>(taps.width));
    for (int o = 0; o < out; ++o) {
        const double centre = (o + 0.5) * scale - 0.5;
        const int first = std::clamp(static_cast<int>(std::floor(centre - support)) + 1, 0, in - taps.width);
        std::fill(w.begin(), w.end(), 0.0);
        double sum = 0;
        const int from = static_cast<int>(std::floor(centre - support)) + 1;
        const int to = static_cast<int>(std::ceil(centre + support)) - 1;
        for (int i = from; i <= to; ++i) {
            const double weight = lanczos3((i - centre) / scale);
            const int at = std::clamp(i, first, first + taps.width - 1);
            w[static_cast<std::size_t>(at - first)] += weight;
            sum += weight;
        }
        taps.first[static_cast<std::size_t>(o)] = first;
        float* row = taps.weights.data() + static_cast<std::size_t>(o) * static_cast<std::size_t>(taps.width);
        for (int k = 0; k < taps.width; ++k)
            row[k] = static_cast<float>(w[static_cast<std::size_t>(k)] / sum);
    }
    return taps;
}

std::uint8_t toSample(float value)
{
    return static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

// One output row: the weighted sum of `count` input rows, sample by sample, into `sum` and then
// `target`. Built for AVX2 too, taken where the processor has it: each loop then goes eight
// samples at a time.
__attribute__((target_clones("avx2", "default"))) void sumRows(const std::uint8_t* const* rows, const float* weights,
                                                               int count, std::size_t length, float* sum,
                                                               std::uint8_t* target)
{
    const float w0 = weights[0];
    const std::uint8_t* row0 = rows[0];
    for (std::size_t i = 0; i < length; ++i)
        sum[i] = w0 * static_cast<float>(row0[i]);
    for (int k = 1; k < count; ++k) {
        const float w = weights[k];
        const std::uint8_t* row = rows[k];
        for (std::size_t i = 0; i < length; ++i)
            sum[i] += w * static_cast<float>(row[i]);
    }
    for (std::size_t i = 0; i < length; ++i)
        target[i] = static_cast<std::uint8_t>(std::clamp(sum[i] + 0.5f, 0.0f, 255.0f));
}

// Output pixels from ... to - 1 of one row.
template <int Bands>
void reduceRow(const std::uint8_t* row, const Taps& taps, int from, int to, std::uint8_t* target)
{
    for (int x = from; x < to; ++x) {
        const float* weights = taps.weights.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(taps.width);
        const std::uint8_t* p = row + static_cast<std::size_t>(taps.first[static_cast<std::size_t>(x)]) * Bands;
        std::array<float, Bands> sum{};
        for (int k = 0; k < taps.width; ++k) {
            for (int b = 0; b < Bands; ++b)
                sum[static_cast<std::size_t>(b)] += weights[k] * static_cast<float>(p[k * Bands + b]);
        }
        for (int b = 0; b < Bands; ++b)
            target[static_cast<std::size_t>(x) * Bands + static_cast<std::size_t>(b)] =
                toSample(sum[static_cast<std::size_t>(b)]);
    }
}

// Three bands at once: each pixel's samples, and the next pixel's first, widened into one
// four-lane vector (the fourth lane is not used). Pixels whose window reaches the row's last
// pixel, where the fourth byte would lie past the row, take the plain loop.
void reduceRgbRow(const std::uint8_t* row, int rowWidth, const Taps& taps, int width, std::uint8_t* target)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (int x = 0; x < width; ++x) {
        const int first = taps.first[static_cast<std::size_t>(x)];
        if (first + taps.width >= rowWidth) {
            reduceRow<3>(row, taps, x, x + 1, target);
            continue;
        }
        const float* weights = taps.weights.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(taps.width);
        const std::uint8_t* p = row + 3 * static_cast<std::size_t>(first);
        __m128 sum = _mm_setzero_ps();
        for (int k = 0; k < taps.width; ++k) {
            std::int32_t bytes;
            std::memcpy(&bytes, p + 3 * static_cast<std::size_t>(k), sizeof bytes);
            const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weights[k]), _mm_cvtepi32_ps(wide)));
        }
        sum = _mm_min_ps(_mm_max_ps(_mm_add_ps(sum, _mm_set1_ps(0.5f)), _mm_setzero_ps()), _mm_set1_ps(255.0f));
        const __m128i ints = _mm_cvttps_epi32(sum);
        const std::int32_t samples = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(ints, ints), zero));
        std::memcpy(target + 3 * static_cast<std::size_t>(x), &samples, 3);
    }
#else
    (void)rowWidth;
    reduceRow<3>(row, taps, 0, width, target);
#endif
}

// One row of `rowWidth` pixels reduced to `width`.
void reduceRowTo(const std::uint8_t* row, int rowWidth, int bands, const Taps& taps, int width, std::uint8_t* target)
{
    switch (bands) {
    case 1:
        reduceRow<1>(row, taps, 0, width, target);
        break;
    case 2:
        reduceRow<2>(row, taps, 0, width, target);
        break;
    case 3:
        reduceRgbRow(row, rowWidth, taps, width, target);
        break;
    default:
        reduceRow<4>(row, taps, 0, width, target);
        break;
    }
}

// Decodes the rest of the photo and reduces it to width x height (converting each finished row
// from the embedded `profile` to sRGB) as its rows come; a side the decoder already scaled to its
// length is taken as it is. Only the rows the filter still needs are kept, in
// a ring. The reduction runs on a second thread while this one decodes, so a photo keeps two
// processors busy: each output row is reduced down, then across, as soon as its rows are in, and
// handed to `sink` there when there is one. The colour conversion is made there too, while the
// first rows decode. False when libjpeg failed; a failure of the sink is thrown here once both
// threads have stopped.
bool decodeReduced(Decompression& d, Bitmap& out, std::span<const std::uint8_t> profile, const PhotoRowSink* sink)
{
    const int inWidth = static_cast<int>(d.info.output_width);
    const int inHeight = static_cast<int>(d.info.output_height);
    const int bands = out.bands();
    // A photo that keeps the decoder's height takes each row as it is: one tap of weight 1.
    const bool vertical = out.height() != inHeight;
    const Taps down = vertical ? lanczosTaps(inHeight, out.height()) : Taps{{}, {}, 1};
    const bool across = out.width() != inWidth;
    const Taps acrossTaps = across ? lanczosTaps(inWidth, out.width()) : Taps{};
    constexpr int batch = 8;
    // Room for the filter's rows and a few batches ahead, so that the decoder seldom waits.
    const int ringRows = down.width + 4 * batch;
    const std::size_t length = static_cast<std::size_t>(inWidth) * static_cast<std::size_t>(bands);
    std::vector<std::uint8_t> ring(static_cast<std::size_t>(ringRows) * length);
    std::vector<float> sum(vertical ? length : 0);
    std::vector<std::uint8_t> reducedRow(vertical && across ? length : 0);
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(down.width));
    const auto slot = [&](int row) { return ring.data() + static_cast<std::size_t>(row % ringRows) * length; };

    std::mutex mutex;
    std::condition_variable changed;
    int decoded = 0;  // rows in the ring, counted from the top
    int released = 0; // rows above this one are no longer needed
    bool failed = false;
    std::exception_ptr sinkFailure;

    const auto reduceRows = [&] {
        const SrgbConversion colour(profile);
        for (int y = 0; y < out.height(); ++y) {
            const int first = vertical ? down.first[static_cast<std::size_t>(y)] : y;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return failed || decoded >= first + down.width; });
                if (failed)
                    return;
            }
            std::uint8_t* target = out.data() + static_cast<std::size_t>(y) * out.stride();
            const std::uint8_t* row = slot(first);
            if (vertical) {
                for (std::size_t k = 0; k < rows.size(); ++k)
                    rows[k] = slot(first + static_cast<int>(k));
                sumRows(rows.data(), down.weights.data() + static_cast<std::size_t>(y) * rows.size(), down.width,
                        length, sum.data(), across ? reducedRow.data() : target);
                row = reducedRow.data();
            }
            if (across)
                reduceRowTo(row, inWidth, bands, acrossTaps, out.width(), target);
            else if (!vertical)
                std::memcpy(target, row, length);
            if (colour.converts())
                colour.apply(target, static_cast<std::size_t>(out.width()));
            if (sink != nullptr)
                (*sink)(out, y);
            {
                const std::lock_guard lock(mutex);
                released = y + 1 == out.height() ? inHeight
                           : vertical            ? down.first[static_cast<std::size_t>(y) + 1]
                                                 : y + 1;
            }
            changed.notify_all();
        }
    };
    const auto reduce = [&] {
        try {
            reduceRows();
        } catch (...) {
            // The sink failed (or memory ran out): the decoder stops at its next batch.
            {
                const std::lock_guard lock(mutex);
                sinkFailure = std::current_exception();
                failed = true;
            }
            changed.notify_all();
        }
    };
    std::thread reducer(reduce);
    bool ok = true;
    while (decoded < inHeight) {
        const int count = std::min(batch, inHeight - decoded);
        {
            // The rows this batch goes into must have been released.
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return failed || decoded + count - released <= ringRows; });
            if (failed)
                break;
        }
        JSAMPROW batchRows[batch];
        for (int i = 0; i < count; ++i)
            batchRows[i] = slot(decoded + i);
        const int read = readBatch(d, batchRows, static_cast<JDIMENSION>(count));
        {
            const std::lock_guard lock(mutex);
            if (read <= 0)
                failed = true;
            else
                decoded += read;
        }
        changed.notify_all();
        if (read <= 0) {
            ok = false;
            break;
        }
    }
    reducer.join();
    if (sinkFailure)
        std::rethrow_exception(sinkFailure);
    return ok;
}

} // namespace

ScaledSize boundedSize(int width, int height, int maxDimension)
{
    const int longer = std::max(width, height);
    if (maxDimension >= longer)
        return {width, height};
    const double shrink = static_cast<double>(longer) / maxDimension;
    const auto side = [&](int length) {
        return length == longer ? maxDimension : std::max(1, static_cast<int>(length / shrink + 0.5));
    };
    return {side(width), side(height)};
}

Bitmap orientImage(Bitmap image, int orientation)
{
    if (orientation < 2 || orientation > 8)
        return image;
    const int w = image.width();
    const int h = image.height();
    const int bands = image.bands();
    const bool swap = orientation >= 5;
    Bitmap out(swap ? h : w, swap ? w : h, bands);
    for (int y = 0; y < out.height(); ++y) {
        std::uint8_t* target = out.data() + static_cast<std::size_t>(y) * out.stride();
        for (int x = 0; x < out.width(); ++x) {
            int sx = x;
            int sy = y;
            switch (orientation) {
            case 2:
                sx = w - 1 - x;
                break;
            case 3:
                sx = w - 1 - x;
                sy = h - 1 - y;
                break;
            case 4:
                sy = h - 1 - y;
                break;
            case 5:
                sx = y;
                sy = x;
                break;
            case 6:
                sx = y;
                sy = h - 1 - x;
                break;
            case 7:
                sx = w - 1 - y;
                sy = h - 1 - x;
                break;
            default:
                sx = w - 1 - y;
                sy = x;
                break; // 8
            }
            const std::uint8_t* source = image.data() + static_cast<std::size_t>(sy) * image.stride() +
                                         static_cast<std::size_t>(sx) * static_cast<std::size_t>(bands);
            std::memcpy(target + static_cast<std::size_t>(x) * static_cast<std::size_t>(bands), source,
                        static_cast<std::size_t>(bands));
        }
    }
    return out;
}

int exifOrientation(std::span<const std::uint8_t> segment)
{
    if (segment.size() < 6 + 8 || std::memcmp(segment.data(), "Exif\0\0", 6) != 0)
        return 1;
    const std::span<const std::uint8_t> tiff = segment.subspan(6);
    bool little = false;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (!(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    const auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? tiff[at] | (std::uint32_t{tiff[at + 1]} << 8) : (std::uint32_t{tiff[at]} << 8) | tiff[at + 1];
    };
    const auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? u16(at) | (u16(at + 2) << 16) : (u16(at) << 16) | u16(at + 2);
    };
    if (u16(2) != 42)
        return 1;
    const std::size_t ifd = u32(4);
    if (ifd > tiff.size() - 2)
        return 1;
    const std::size_t entries = u16(ifd);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        if (entry + 12 > tiff.size())
            break;
        if (u16(entry) != 0x0112)
            continue;
        const std::uint32_t type = u16(entry + 2);
        const std::uint32_t value = type == 3 ? u16(entry + 8) : type == 4 ? u32(entry + 8) : 0;
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

std::optional<PhotoHeader> readPhotoHeader(const PhotoInput& input)
{
    if (!startsLikeJpeg(input))
        return std::nullopt;
    try {
        Decoder decoder(input, false);
        if (!decoder.readHeader(Markers::exif))
            return std::nullopt;
        const jpeg_decompress_struct& info = decoder.info();
        return PhotoHeader{static_cast<int>(info.image_width), static_cast<int>(info.image_height), isDecodable(info),
                           orientationOf(info), info.jpeg_color_space == JCS_GRAYSCALE};
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

ScaledSize uprightSize(const PhotoHeader& header, int maxDimension)
{
    const ScaledSize size = boundedSize(header.width, header.height, maxDimension);
    return header.orientation >= 5 && header.orientation <= 8 ? ScaledSize{size.height, size.width} : size;
}

namespace {

// Hands every row of a finished image to the sink, when there is one.
Bitmap handOver(Bitmap image, const PhotoRowSink* sink)
{
    if (sink != nullptr) {
        for (int y = 0; y < image.height(); ++y)
            (*sink)(image, y);
    }
    return image;
}

} // namespace

Bitmap decodePhoto(const PhotoInput& input, int maxDimension)
{
    return decodePhoto(input, maxDimension, PhotoRowSink());
}

Bitmap decodePhoto(const PhotoInput& input, int maxDimension, const PhotoRowSink& rows)
{
    if (maxDimension < 1)
        throw std::invalid_argument("image decode bound below 1 pixel");
    Decoder decoder(input, true);
    if (!decoder.readHeader(Markers::exifAndProfile))
        decoder.fail();
    jpeg_decompress_struct& info = decoder.info();
    if (!isDecodable(info))
        throw std::invalid_argument("not a grey, YCbCr or RGB JPEG");
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    const int orientation = orientationOf(info);
    std::vector<std::uint8_t> profile;
    if (!grey) {
        JOCTET* data = nullptr;
        unsigned length = 0;
        if (readProfile(decoder.decompression(), &data, &length) && data != nullptr)
            profile.assign(data, data + length);
        std::free(data);
    }

    const int width = static_cast<int>(info.image_width);
    const int height = static_cast<int>(info.image_height);
    const ScaledSize target = boundedSize(width, height, maxDimension);
    // libjpeg scales by n/8 while decoding (it leaves out the DCT's higher frequencies): the smallest
    // n that keeps both sides at least twice the target's. The scaled decode alone softens edges and
    // fringes colour along them; a reduction of at least two by the Lanczos filter after it gives the
    // result its sharpness back. Not 1/8, which keeps only each block's average: fine stripes would
    // alias.
    unsigned eighths = 8;
    for (unsigned n = 2; n < 8; ++n) {
        const auto scaled = [n](int length) { return (static_cast<unsigned>(length) * n + 7) / 8; };
        if (scaled(width) >= 2 * static_cast<unsigned>(target.width) &&
            scaled(height) >= 2 * static_cast<unsigned>(target.height)) {
            eighths = n;
            break;
        }
    }
    info.scale_num = eighths;
    info.scale_denom = 8;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    if (!startDecoding(decoder.decompression()))
        decoder.fail();
    const int bands = static_cast<int>(info.output_components);
    const PhotoRowSink* sink = rows ? &rows : nullptr;
    Bitmap reduced(target.width, target.height, bands);
    // A row is final as soon as it is reduced only in a photo that stays as it is stored.
    const bool upright = orientation == 1;
    if (!decodeReduced(decoder.decompression(), reduced, profile, upright ? sink : nullptr))
        decoder.fail();
    if (upright)
        return reduced;
    return handOver(orientImage(std::move(reduced), orientation), sink);
}

} // namespace sorvane
