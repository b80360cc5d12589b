// A page that is one scan drawn at its own resolution, decoded straight into the bitmap (or its
// JPEG data handed out as it is, for page images written as JPEG).
//
// Drawing such a page makes MuPDF decode the image into a pixmap of its own and then copy it,
// sample by sample, through the draw device into the page's pixmap: two passes over the page's
// pixels besides the decoding itself, and twice the memory. When the page draws nothing but one
// opaque JPEG image and that image lands on the page's pixmap pixel for pixel, the decoder can
// write the rows into the bitmap itself. The pixels are the ones drawing gives: libjpeg's
// defaults (accurate DCT, smooth chroma upsampling) are the settings MuPDF decodes with, and the
// colour transform is chosen as MuPDF chooses it.

#include "core/platform/pdf_state.h"

#include <cmath>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared first
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include "core/platform/jpeg_errors.h"

namespace sorvane::detail {
namespace {

// Records what a page draws: the one image, or that something else is drawn. The first call
// that is not a single opaque image stops the page's interpretation.
struct ScanProbe {
    fz_device super; // first: MuPDF hands back a pointer to it
    fz_image* image;
    fz_matrix imageCtm;
    bool other;
};

ScanProbe& probeOf(fz_device* dev)
{
    return *reinterpret_cast<ScanProbe*>(dev);
}

void stop(fz_context* ctx, ScanProbe& probe)
{
    if (probe.other)
        return; // already stopped; an interpreter that carried on is ignored
    probe.other = true;
    fz_throw(ctx, FZ_ERROR_ABORT, "the page draws more than one image");
}

// Any drawing call but the ones below: the page is more than a scan.
template <typename... Args>
void drawsOther(fz_context* ctx, fz_device* dev, Args...)
{
    stop(ctx, probeOf(dev));
}

template <typename... Args>
int drawsOtherTile(fz_context* ctx, fz_device* dev, Args...)
{
    stop(ctx, probeOf(dev));
    return 0;
}

void fillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha, fz_color_params)
{
    ScanProbe& probe = probeOf(dev);
    if (probe.image != nullptr || alpha != 1.0F) {
        stop(ctx, probe);
        return;
    }
    probe.image = fz_keep_image(ctx, image);
    probe.imageCtm = ctm;
}

// Default colour spaces other than MuPDF's own (a DefaultRGB resource, an output intent) change
// how the image's colours are drawn.
void defaultColourSpaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* spaces)
{
    if (fz_default_rgb(ctx, spaces) != fz_device_rgb(ctx) || fz_default_gray(ctx, spaces) != fz_device_gray(ctx) ||
        fz_default_output_intent(ctx, spaces) != nullptr) {
        stop(ctx, probeOf(dev));
    }
}

// Drawing calls that leave no mark: invisible text (the text layer of a searchable scan),
// optional content markers, flags for the renderer.
void ignoreText(fz_context*, fz_device*, const fz_text*, fz_matrix) {}
void renderFlags(fz_context*, fz_device*, int, int) {}
void beginLayer(fz_context*, fz_device*, const char*) {}
void endLayer(fz_context*, fz_device*) {}

// The page's one image when nothing else is drawn; null otherwise (and when the page fails to
// run, which the usual drawing then reports).
fz_image* singleImage(fz_context* ctx, pdf_page* page, fz_matrix ctm, fz_matrix& imageCtm)
{
    struct Run {
        pdf_page* page;
        fz_matrix ctm;
        ScanProbe* probe;
    } run{page, ctm, nullptr};
    const bool ran = mupdf::tryCall(
        ctx,
        [](fz_context* c, void* data) {
            auto& r = *static_cast<Run*>(data);
            r.probe = reinterpret_cast<ScanProbe*>(fz_new_device_of_size(c, sizeof(ScanProbe)));
            ScanProbe& p = *r.probe;
            p.image = nullptr;
            p.other = false;
            fz_device& d = p.super;
            d.fill_path = drawsOther;
            d.stroke_path = drawsOther;
            d.clip_path = drawsOther;
            d.clip_stroke_path = drawsOther;
            d.fill_text = drawsOther;
            d.stroke_text = drawsOther;
            d.clip_text = drawsOther;
            d.clip_stroke_text = drawsOther;
            d.ignore_text = ignoreText;
            d.fill_shade = drawsOther;
            d.fill_image = fillImage;
            d.fill_image_mask = drawsOther;
            d.clip_image_mask = drawsOther;
            d.pop_clip = drawsOther;
            d.begin_mask = drawsOther;
            d.end_mask = drawsOther;
            d.begin_group = drawsOther;
            d.end_group = drawsOther;
            d.begin_tile = drawsOtherTile;
            d.end_tile = drawsOther;
            d.render_flags = renderFlags;
            d.set_default_colorspaces = defaultColourSpaces;
            d.begin_layer = beginLayer;
            d.end_layer = endLayer;
            fz_run_page(c, &r.page->super, &p.super, r.ctm, nullptr);
            fz_close_device(c, &p.super);
        },
        &run);
    if (run.probe == nullptr)
        return nullptr;
    fz_image* image = run.probe->image;
    const bool single = ran && !run.probe->other && image != nullptr;
    imageCtm = run.probe->imageCtm;
    fz_drop_device(ctx, &run.probe->super);
    if (!single) {
        fz_drop_image(ctx, image);
        return nullptr;
    }
    return image;
}

// Whether the image's unit square lands exactly on the width x height pixmap, one image pixel on
// one device pixel, upright.
bool pixelForPixel(const fz_image& image, fz_matrix m, int width, int height)
{
    constexpr float tolerance = 0.01F;
    return image.w == width && image.h == height && std::fabs(m.a - static_cast<float>(width)) < tolerance &&
           std::fabs(m.d - static_cast<float>(height)) < tolerance && std::fabs(m.b) < tolerance &&
           std::fabs(m.c) < tolerance && std::fabs(m.e) < tolerance && std::fabs(m.f) < tolerance;
}

// The image's JPEG data when its samples are exactly what decoding that data gives in DeviceRGB
// or DeviceGray: no decode array, colour key, mask or orientation, 8 bits, a colour transform
// left to the data.
const fz_compressed_buffer* plainJpeg(fz_context* ctx, fz_image* image)
{
    const fz_compressed_buffer* buffer = fz_compressed_image_buffer(ctx, image);
    if (buffer == nullptr || buffer->params.type != FZ_IMAGE_JPEG || buffer->params.u.jpeg.color_transform != -1 ||
        buffer->buffer == nullptr)
        return nullptr;
    const bool rgb = image->colorspace == fz_device_rgb(ctx) && image->n == 3;
    const bool grey = image->colorspace == fz_device_gray(ctx) && image->n == 1;
    if (!(rgb || grey) || image->bpc != 8 || image->imagemask || image->use_colorkey || image->use_decode ||
        image->mask != nullptr || fz_image_orientation(ctx, image) != 0)
        return nullptr;
    return buffer;
}

// Decodes into `rows` (width x height, RGB); false when the data is not exactly that size or
// libjpeg complained. Only plain data lives in this frame, so libjpeg's jump skips no destructor.
bool decodeRows(jpeg_decompress_struct& info, jpeg::Errors& errors, const unsigned char* data, std::size_t size,
                int components, int width, int height, JSAMPROW* rows)
{
    if (setjmp(errors.jump) != 0)
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.num_components != components)
        return false;
    // MuPDF reads three components as YCbCr unless an Adobe marker says otherwise.
    if (components == 3)
        info.jpeg_color_space = info.saw_Adobe_marker && info.Adobe_transform == 0 ? JCS_RGB : JCS_YCbCr;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_width != static_cast<JDIMENSION>(width) || info.output_height != static_cast<JDIMENSION>(height) ||
        info.output_components != 3)
        return false;
    while (info.output_scanline < info.output_height && !errors.warned) {
        if (jpeg_read_scanlines(&info, rows + info.output_scanline, info.output_height - info.output_scanline) == 0)
            return false;
    }
    if (errors.warned)
        return false;
    jpeg_finish_decompress(&info);
    return !errors.warned;
}

bool decodeInto(Bitmap& bitmap, const unsigned char* data, std::size_t size, int components)
{
    std::vector<JSAMPROW> rows(static_cast<std::size_t>(bitmap.height()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = bitmap.data() + y * bitmap.stride();
    jpeg::Errors errors{};
    jpeg_decompress_struct info{};
    info.err = jpeg::useErrors(errors);
    // A warning means damaged data, which MuPDF may repair differently: such a page is drawn as usual.
    errors.library.emit_message = jpeg::noteWarning;
    const bool decoded = decodeRows(info, errors, data, size, components, bitmap.width(), bitmap.height(), rows.data());
    jpeg_destroy_decompress(&info);
    return decoded;
}

} // namespace

WholePageScan findWholePageScan(fz_context* ctx, pdf_page* page, fz_matrix ctm, int width, int height)
{
    fz_matrix imageCtm = fz_identity;
    WholePageScan scan{mupdf::own(ctx, singleImage(ctx, page, ctm, imageCtm))};
    if (scan.image && pixelForPixel(*scan.image, imageCtm, width, height))
        scan.jpeg = plainJpeg(ctx, scan.image.get());
    if (scan.jpeg == nullptr)
        scan.image.reset();
    return scan;
}

std::optional<Bitmap> decodeWholePageScan(fz_context* ctx, const WholePageScan& scan)
{
    unsigned char* data = nullptr;
    const std::size_t size = fz_buffer_storage(ctx, scan.jpeg->buffer, &data);
    Bitmap bitmap(scan.image->w, scan.image->h, 3);
    if (!decodeInto(bitmap, data, size, scan.image->n))
        return std::nullopt;
    return bitmap;
}

std::vector<std::uint8_t> wholePageScanBytes(fz_context* ctx, const WholePageScan& scan)
{
    unsigned char* data = nullptr;
    const std::size_t size = fz_buffer_storage(ctx, scan.jpeg->buffer, &data);
    return std::vector<std::uint8_t>(data, data + size);
}

} // namespace sorvane::detail
