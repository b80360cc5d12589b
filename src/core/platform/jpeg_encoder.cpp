// JPEG writing straight on libjpeg-turbo: the bitmap's rows are handed to the compressor in
// place (a grey page held as RGB is turned into one grey component by libjpeg's own colour
// converter), and the compressed bytes grow in one vector. libjpeg's failures jump back to the
// functions below that hold only plain data (jpeg_errors.h).

#include "core/platform/jpeg_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared first
#include <stdexcept>
#include <string>

#include <jpeglib.h>
// After jpeglib.h, which they need.
#include "core/platform/jpeg_errors.h"
#include <jerror.h>

namespace sorvane {
namespace {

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
        jpeg::errorsOf(reinterpret_cast<j_common_ptr>(info)).outOfMemory = true;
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
bool compress(jpeg_compress_struct& info, jpeg::Errors& errors, VectorDestination& destination, int width, int height,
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

bool readHeader(jpeg_decompress_struct& info, jpeg::Errors& errors, const std::uint8_t* data, std::size_t size)
{
    if (setjmp(errors.jump) != 0)
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
}

// Sets each component's quantisation to the coarser of its own step and quality's step,
// position by position, and requantises the coefficients whose step grew. Steps already coarser
// than quality's are kept, so those coefficients pass through unchanged.
void requantise(jpeg_decompress_struct& source, jvirt_barray_ptr* coefficients, jpeg_compress_struct& target,
                int quality)
{
    // quality's own tables: luminance in slot 0, chrominance in slot 1.
    jpeg_set_quality(&target, quality, TRUE);
    std::array<std::array<UINT16, DCTSIZE2>, 2> wanted{};
    for (std::size_t t = 0; t < 2; ++t)
        std::copy_n(target.quant_tbl_ptrs[t]->quantval, DCTSIZE2, wanted[t].begin());
    int slots = 0; // target tables filled so far
    for (int ci = 0; ci < source.num_components; ++ci) {
        const jpeg_component_info& from = source.comp_info[ci];
        const JQUANT_TBL* own = source.quant_tbl_ptrs[from.quant_tbl_no];
        if (own == nullptr)
            ERREXIT1(&source, JERR_NO_QUANT_TABLE, from.quant_tbl_no);
        const auto& step = wanted[ci == 0 ? 0 : 1];
        JQUANT_TBL* table = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(&target));
        bool changed = false;
        for (int k = 0; k < DCTSIZE2; ++k) {
            table->quantval[k] = std::max(own->quantval[k], step[static_cast<std::size_t>(k)]);
            changed = changed || table->quantval[k] != own->quantval[k];
        }
        // Components whose steps come out the same share one table, as encoders usually write them.
        int slot = 0;
        while (slot < slots &&
               !std::equal(table->quantval, table->quantval + DCTSIZE2, target.quant_tbl_ptrs[slot]->quantval))
            ++slot;
        if (slot == slots)
            target.quant_tbl_ptrs[slots++] = table;
        target.comp_info[ci].quant_tbl_no = slot;
        if (!changed)
            continue;
        for (JDIMENSION row = 0; row < from.height_in_blocks; ++row) {
            JBLOCKARRAY blocks = (*source.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&source),
                                                                   coefficients[ci], row, 1, TRUE);
            for (JDIMENSION col = 0; col < from.width_in_blocks; ++col) {
                JCOEF* block = blocks[0][col];
                for (int k = 0; k < DCTSIZE2; ++k) {
                    const int before = own->quantval[k];
                    const int after = table->quantval[k];
                    if (before == after)
                        continue;
                    const long value = static_cast<long>(block[k]) * before;
                    const long magnitude = ((value < 0 ? -value : value) + after / 2) / after;
                    block[k] = static_cast<JCOEF>(value < 0 ? -magnitude : magnitude);
                }
            }
        }
    }
    for (int t = slots; t < NUM_QUANT_TBLS; ++t)
        target.quant_tbl_ptrs[t] = nullptr;
}

// Copies the coefficients of `data` into `destination` at `quality`; false when the data is not
// a clean 8-bit YCbCr or grey JPEG of width x height, or libjpeg failed or warned. Only plain
// data lives in this frame, so libjpeg's jump out of it skips no destructor.
bool transcode(jpeg_decompress_struct& source, jpeg_compress_struct& target, jpeg::Errors& errors,
               VectorDestination& destination, const std::uint8_t* data, std::size_t size, int width, int height,
               int quality)
{
    if (setjmp(errors.jump) != 0)
        return false;
    jpeg_create_decompress(&source);
    jpeg_create_compress(&target);
    jpeg_mem_src(&source, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&source, TRUE) != JPEG_HEADER_OK || source.data_precision != 8 ||
        source.image_width != static_cast<JDIMENSION>(width) || source.image_height != static_cast<JDIMENSION>(height))
        return false;
    if (source.num_components == 3) {
        // Read as YCbCr unless an Adobe marker says the samples are RGB, as the page shows them.
        if (source.saw_Adobe_marker && source.Adobe_transform != 1)
            return false;
        source.jpeg_color_space = JCS_YCbCr;
    } else if (source.num_components != 1) {
        return false;
    }
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);
    if (errors.warned)
        return false;
    jpeg_copy_critical_parameters(&source, &target);
    target.write_JFIF_header = TRUE;
    target.write_Adobe_marker = FALSE;
    requantise(source, coefficients, target, quality);
    target.dest = &destination.library;
    jpeg_write_coefficients(&target, coefficients);
    jpeg_finish_compress(&target);
    jpeg_finish_decompress(&source);
    return !errors.warned;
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

    jpeg::Errors errors{};
    jpeg_compress_struct info{};
    info.err = jpeg::useErrors(errors);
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

std::optional<std::vector<std::uint8_t>> requantiseJpeg(std::span<const std::uint8_t> jpeg, int width, int height,
                                                        int quality)
{
    if (quality < 1 || quality > 100)
        throw std::invalid_argument("JPEG quality outside 1 ... 100");
    if (jpeg.empty())
        return std::nullopt;
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(64 * 1024, jpeg.size() + jpeg.size() / 4));
    jpeg::Errors errors{};
    jpeg_decompress_struct source{};
    jpeg_compress_struct target{};
    source.err = jpeg::useErrors(errors);
    target.err = source.err;
    errors.library.emit_message = jpeg::noteWarning;
    VectorDestination destination{};
    destination.library.init_destination = startOutput;
    destination.library.empty_output_buffer = growOutput;
    destination.library.term_destination = endOutput;
    destination.bytes = &bytes;
    const bool done = transcode(source, target, errors, destination, jpeg.data(), jpeg.size(), width, height, quality);
    jpeg_destroy_compress(&target);
    jpeg_destroy_decompress(&source);
    if (errors.outOfMemory)
        throw std::bad_alloc();
    if (!done)
        return std::nullopt;
    return bytes;
}

bool jpegHeaderReads(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return false;
    jpeg::Errors errors{};
    jpeg_decompress_struct info{};
    info.err = jpeg::useErrors(errors);
    const bool read = readHeader(info, errors, bytes.data(), bytes.size());
    jpeg_destroy_decompress(&info);
    return read;
}

} // namespace sorvane
