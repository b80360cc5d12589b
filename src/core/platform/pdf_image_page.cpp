// PdfPage from an encoded image file: MuPDF embeds the file's own data where PDF can carry it.

#include "core/platform/pdf_document.h"

#include "core/platform/pdf_state.h"
#include "core/platform/platform_error.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvane {

using detail::PdfPageState;
using mupdf::guarded;

namespace {

// PDF's unit: points per inch.
constexpr double pointsPerInch = 72;

struct Point {
    double x = 0;
    double y = 0;
};

// Where the stored picture's point (u, v) appears once turned upright, in the unit square with v
// and the result's y both pointing down (orientations as EXIF numbers them; 0 and 1 upright).
Point upright(int orientation, double u, double v)
{
    switch (orientation) {
    case 2:
        return {1 - u, v};
    case 3:
        return {1 - u, 1 - v};
    case 4:
        return {u, 1 - v};
    case 5:
        return {v, u};
    case 6:
        return {1 - v, u};
    case 7:
        return {1 - v, 1 - u};
    case 8:
        return {v, 1 - u};
    default:
        return {u, v};
    }
}

// The matrix that draws the image (PDF's unit square, its first row at the top) upright on a
// page of `width` x `height` points.
fz_matrix placement(int orientation, double width, double height)
{
    auto onPage = [&](double s, double t) {
        const Point p = upright(orientation, s, 1 - t);
        return Point{p.x * width, (1 - p.y) * height};
    };
    const Point origin = onPage(0, 0);
    const Point alongS = onPage(1, 0);
    const Point alongT = onPage(0, 1);
    return fz_make_matrix(static_cast<float>(alongS.x - origin.x), static_cast<float>(alongS.y - origin.y),
                          static_cast<float>(alongT.x - origin.x), static_cast<float>(alongT.y - origin.y),
                          static_cast<float>(origin.x), static_cast<float>(origin.y));
}

using Bytes = std::span<const std::uint8_t>;

unsigned bigEndian(Bytes bytes, std::size_t at, std::size_t count)
{
    unsigned value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | bytes[at + i];
    return value;
}

bool startsWith(Bytes bytes, std::size_t at, std::string_view text)
{
    return at + text.size() <= bytes.size() &&
           std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Whether EXIF data (a TIFF structure) holds a resolution in its first directory.
bool exifHasResolution(Bytes tiff)
{
    if (tiff.size() < 8)
        return false;
    const bool little = tiff[0] == 'I';
    auto read = [&](std::size_t at, std::size_t count) {
        if (!little)
            return bigEndian(tiff, at, count);
        unsigned value = 0;
        for (std::size_t i = count; i > 0; --i)
            value = value << 8 | tiff[at + i - 1];
        return value;
    };
    const std::size_t directory = read(4, 4);
    if (directory + 2 > tiff.size())
        return false;
    const std::size_t entries = read(directory, 2);
    for (std::size_t i = 0; i < entries && directory + 2 + i * 12 + 12 <= tiff.size(); ++i) {
        if (read(directory + 2 + i * 12, 2) == 0x011A) // XResolution
            return true;
    }
    return false;
}

// Whether a JPEG or PNG file states its resolution: JFIF density in dots per inch or per
// centimetre, an EXIF resolution, or a PNG pHYs chunk in pixels per metre. MuPDF takes 96 dpi for
// a file that states none, where image viewers and the rest of this system take 72.
bool statesResolution(Bytes bytes)
{
    if (startsWith(bytes, 0, "\xFF\xD8")) {
        for (std::size_t at = 2; at + 4 <= bytes.size() && bytes[at] == 0xFF;) {
            const unsigned marker = bytes[at + 1];
            const std::size_t length = bigEndian(bytes, at + 2, 2);
            if (marker == 0xDA || at + 2 + length > bytes.size()) // the picture data begins
                break;
            const std::size_t payload = at + 4;
            if (marker == 0xE0 && startsWith(bytes, payload, std::string_view("JFIF\0", 5)) && length >= 14 &&
                (bytes[payload + 7] == 1 || bytes[payload + 7] == 2))
                return true;
            if (marker == 0xE1 && startsWith(bytes, payload, std::string_view("Exif\0\0", 6)) &&
                exifHasResolution(bytes.subspan(payload + 6, length - 8)))
                return true;
            at += 2 + length;
        }
        return false;
    }
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::size_t length = bigEndian(bytes, at, 4);
        if (startsWith(bytes, at + 4, "IDAT") || at + 12 + length > bytes.size())
            break;
        if (startsWith(bytes, at + 4, "pHYs") && length == 9)
            return bytes[at + 16] == 1;
        at += 12 + length;
    }
    return false;
}

// A PNG whose compressed data a PDF image can use as it is: PDF's Flate filter with the PNG
// predictors reads the joined IDAT chunks of a non-interlaced grey, RGB or palette image.
// Transparency needs a mask of its own and so a decoded image.
struct PassablePng {
    int width = 0;
    int height = 0;
    int bits = 0;
    int colorType = 0;
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> data;
};

std::optional<PassablePng> passablePng(Bytes bytes)
{
    if (bytes.size() < 33 || !startsWith(bytes, 12, "IHDR"))
        return std::nullopt;
    PassablePng png;
    png.width = static_cast<int>(bigEndian(bytes, 16, 4));
    png.height = static_cast<int>(bigEndian(bytes, 20, 4));
    png.bits = bytes[24];
    png.colorType = bytes[25];
    const bool plain = bytes[26] == 0 && bytes[27] == 0 && bytes[28] == 0; // deflate, adaptive, no interlace
    const bool depthFits = (png.colorType == 0 && (png.bits <= 8 || png.bits == 16)) ||
                           (png.colorType == 2 && (png.bits == 8 || png.bits == 16)) ||
                           (png.colorType == 3 && png.bits <= 8);
    if (!plain || !depthFits || png.width < 1 || png.height < 1)
        return std::nullopt;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::size_t length = bigEndian(bytes, at, 4);
        if (at + 12 + length > bytes.size())
            return std::nullopt;
        const auto body = bytes.subspan(at + 8, length);
        if (startsWith(bytes, at + 4, "tRNS"))
            return std::nullopt;
        if (startsWith(bytes, at + 4, "PLTE"))
            png.palette.assign(body.begin(), body.end());
        if (startsWith(bytes, at + 4, "IDAT"))
            png.data.insert(png.data.end(), body.begin(), body.end());
        if (startsWith(bytes, at + 4, "IEND"))
            break;
        at += 12 + length;
    }
    const bool paletteFits = png.colorType != 3 || (!png.palette.empty() && png.palette.size() % 3 == 0 &&
                                                    png.palette.size() <= 3u << png.bits);
    if (png.data.empty() || !paletteFits)
        return std::nullopt;
    return png;
}

// The image object of a passable PNG: its compressed data with the predictor that undoes its
// filters.
pdf_obj* addPngImage(fz_context* ctx, pdf_document* doc, const PassablePng& png)
{
    auto data = mupdf::empty<fz_buffer>(ctx);
    guarded(ctx,
            [&](fz_context* c) { data.reset(fz_new_buffer_from_copied_data(c, png.data.data(), png.data.size())); });
    auto dict = mupdf::empty<pdf_obj>(ctx);
    guarded(ctx, [&](fz_context* c) { dict.reset(pdf_new_dict(c, doc, 8)); });
    const int colors = png.colorType == 2 ? 3 : 1;
    const int paletteEntries = static_cast<int>(png.palette.size() / 3);
    guarded(ctx, [&](fz_context* c) {
        pdf_obj* d = dict.get();
        pdf_dict_put(c, d, PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(c, d, PDF_NAME(Subtype), PDF_NAME(Image));
        pdf_dict_put_int(c, d, PDF_NAME(Width), png.width);
        pdf_dict_put_int(c, d, PDF_NAME(Height), png.height);
        pdf_dict_put_int(c, d, PDF_NAME(BitsPerComponent), png.bits);
        if (png.colorType == 3) {
            pdf_obj* indexed = pdf_dict_put_array(c, d, PDF_NAME(ColorSpace), 4);
            pdf_array_push(c, indexed, PDF_NAME(Indexed));
            pdf_array_push(c, indexed, PDF_NAME(DeviceRGB));
            pdf_array_push_int(c, indexed, paletteEntries - 1);
            pdf_array_push_string(c, indexed, reinterpret_cast<const char*>(png.palette.data()), png.palette.size());
        } else {
            pdf_dict_put(c, d, PDF_NAME(ColorSpace), colors == 3 ? PDF_NAME(DeviceRGB) : PDF_NAME(DeviceGray));
        }
        pdf_dict_put(c, d, PDF_NAME(Filter), PDF_NAME(FlateDecode));
        pdf_obj* parameters = pdf_dict_put_dict(c, d, PDF_NAME(DecodeParms), 4);
        pdf_dict_put_int(c, parameters, PDF_NAME(Predictor), 15);
        pdf_dict_put_int(c, parameters, PDF_NAME(Colors), colors);
        pdf_dict_put_int(c, parameters, PDF_NAME(BitsPerComponent), png.bits);
        pdf_dict_put_int(c, parameters, PDF_NAME(Columns), png.width);
    });
    pdf_obj* image = nullptr;
    guarded(ctx, [&](fz_context* c) { image = pdf_add_stream(c, doc, data.get(), dict.get(), 1); });
    return image;
}

// MuPDF numbers orientations its own way (counter-clockwise turns, then the same after a flip);
// these are the EXIF numbers of its 0 ... 8.
int exifOrientation(int mupdfOrientation)
{
    static constexpr int exif[] = {1, 1, 8, 3, 6, 2, 5, 4, 7};
    return mupdfOrientation >= 0 && mupdfOrientation <= 8 ? exif[mupdfOrientation] : 1;
}

} // namespace

PdfPage PdfPage::fromEncodedImage(std::span<const std::uint8_t> bytes)
{
    PdfDocument document = PdfDocument::create();
    detail::PdfDocumentState& state = *document.state_;
    fz_context* ctx = state.ctx();

    auto data = mupdf::empty<fz_buffer>(ctx);
    guarded(ctx, [&](fz_context* c) { data.reset(fz_new_buffer_from_copied_data(c, bytes.data(), bytes.size())); });
    auto picture = mupdf::empty<fz_image>(ctx);
    guarded(ctx, [&](fz_context* c) { picture.reset(fz_new_image_from_buffer(c, data.get())); });
    data.reset();

    int xres = 0;
    int yres = 0;
    int orientation = 0;
    guarded(ctx, [&](fz_context* c) {
        fz_image_resolution(picture.get(), &xres, &yres);
        orientation = fz_image_orientation(c, picture.get());
    });
    if (!statesResolution(bytes))
        xres = yres = static_cast<int>(pointsPerInch);
    orientation = exifOrientation(orientation);
    const double storedWidth = picture->w * pointsPerInch / xres;
    const double storedHeight = picture->h * pointsPerInch / yres;
    const bool turned = orientation >= 5 && orientation <= 8;
    const double width = turned ? storedHeight : storedWidth;
    const double height = turned ? storedWidth : storedHeight;

    auto imageObject = mupdf::empty<pdf_obj>(ctx);
    if (const std::optional<PassablePng> png = passablePng(bytes))
        imageObject.reset(addPngImage(ctx, state.doc(), *png));
    else
        guarded(ctx, [&](fz_context* c) { imageObject.reset(pdf_add_image(c, state.doc(), picture.get())); });
    picture.reset();

    return PdfPage(detail::appendImagePage(document.state_, imageObject.get(), width, height,
                                           placement(orientation, width, height)));
}

} // namespace sorvane
