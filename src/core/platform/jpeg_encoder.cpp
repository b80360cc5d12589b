// JPEG writing straight on libjpeg-turbo: the bitmap's rows are handed to the compressor in
// place (a grey page held as RGB is turned into one grey component by libjpeg's own colour
// converter), and the compressed bytes grow in one vector. libjpeg reports errors by calling a
// function that must not return; it jumps back to the one function below that holds only plain
// data, so no C++ object is skipped.

#include "core/platform/jpeg_encoder.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared first
#include <stdexcept>
#include <string>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace sorvane {
namespace {

struct ErrorManager {
    jpeg_error_mgr library; // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool outOfMemory;
};

[[noreturn]] void failed(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void silent(j_common_ptr) {}

struct VectorDestination {
    jpeg_destination_mgr library; // first: libjpeg hands back a pointer to it
    std::vector<std::uint8_t>* bytes;
};

VectorDestination& destinationOf(j_compress_ptr info)
{
    return *reinterpret_cast<VectorDestination*>(info->dest);
}

void startOutput(j_compress_ptr info)
{
    VectorDestination& d = destinationOf(info);
    d.library.next_output_byte = d.bytes->data();
    d.library.free_in_buffer = d.bytes->size();
}

// Called with the whole vector full: doubles it.
boolean growOutput(j_compress_ptr info)
{
    VectorDestination& d = destinationOf(info);
    const std::size_t used = d.bytes->size();
    bool grown = false;
    try {
        d.bytes->resize(2 * used);
        grown = true;
    } catch (const std::bad_alloc&) {
    }
    if (!grown) {
        reinterpret_cast<ErrorManager*>(info->err)->outOfMemory = true;
        info->err->msg_code = JERR_OUT_OF_MEMORY;
        (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
    }
    d.library.next_output_byte = d.bytes->data() + used;
    d.library.free_in_buffer = d.bytes->size() - used;
    return TRUE;
}

void endOutput(j_compress_ptr info)
{
    VectorDestination& d = destinationOf(info);
    d.bytes->resize(d.bytes->size() - d.library.free_in_buffer);
}

// Compresses every row; false when libjpeg failed (the message is in `errors`). Only plain data
// lives in this frame, so libjpeg's jump out of it skips no destructor.
bool compress(jpeg_compress_struct& info, ErrorManager& errors, VectorDestination& destination, int width, int height,
              int bands, bool grey, int quality, JSAMPROW* rows)
{
    if (setjmp(errors.jump) != 0)
        return false;
    jpeg_create_compress(&info);
    info.dest = &destination.library;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = bands;
    info.in_color_space = bands == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    if (grey && bands == 3)
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    jpeg_set_quality(&info, quality, TRUE);
    // The defaults for colour already sample chroma at half resolution both ways (4:2:0).
    info.dct_method = JDCT_IFAST;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
        jpeg_write_scanlines(&info, rows + info.next_scanline, info.image_height - info.next_scanline);
    jpeg_finish_compress(&info);
    return true;
}

bool readHeader(jpeg_decompress_struct& info, ErrorManager& errors, const std::uint8_t* data, std::size_t size)
{
    if (setjmp(errors.jump) != 0)
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
}

} // namespace

int jpegQuality(double quality)
{
    const double q = std::clamp(std::isnan(quality) ? 1.0 : std::min(quality, 1.0), 0.01, 1.0);
    return std::clamp(static_cast<int>(std::lround(q * 100)), 1, 100);
}

std::vector<std::uint8_t> encodeJpeg(const Bitmap& image, int quality)
{
    if (image.hasAlpha())
        throw std::invalid_argument("JPEG has no alpha");
    if (quality < 1 || quality > 100)
        throw std::invalid_argument("JPEG quality outside 1 ... 100");
    const bool grey = image.bands() == 3 && coloursAreGrey(image);

    std::vector<JSAMPROW> rows(static_cast<std::size_t>(image.height()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<JSAMPROW>(image.data() + y * image.stride());
    // A text page compresses to about a twentieth of its samples; the vector doubles when needed.
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(64 * 1024, image.byteCount() / 16));

    ErrorManager errors{};
    jpeg_compress_struct info{};
    info.err = jpeg_std_error(&errors.library);
    errors.library.error_exit = failed;
    errors.library.output_message = silent;
    VectorDestination destination{};
    destination.library.init_destination = startOutput;
    destination.library.empty_output_buffer = growOutput;
    destination.library.term_destination = endOutput;
    destination.bytes = &bytes;
    const bool done =
        compress(info, errors, destination, image.width(), image.height(), image.bands(), grey, quality, rows.data());
    jpeg_destroy_compress(&info);
    if (errors.outOfMemory)
        throw std::bad_alloc();
    if (!done)
        throw std::runtime_error(std::string("JPEG encoding failed: ") + errors.message);
    return bytes;
}

bool jpegHeaderReads(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return false;
    ErrorManager errors{};
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&errors.library);
    errors.library.error_exit = failed;
    errors.library.output_message = silent;
    const bool read = readHeader(info, errors, bytes.data(), bytes.size());
    jpeg_destroy_decompress(&info);
    return read;
}

} // namespace sorvane
