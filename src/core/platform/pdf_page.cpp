// PdfPage on MuPDF: rotation, media box, rendering, the text layer and pages made from images.

#include "core/platform/pdf_document.h"

#include "core/platform/pdf_state.h"
#include "core/platform/platform_error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace sorvane {

using detail::PdfDocumentState;
using detail::PdfPageState;
using mupdf::guarded;

namespace {

// Turns MuPDF's corner form into origin plus size, so {10, 20, 110, 220} becomes {10, 20, 100,
// 200}.
PdfRect toPdfRect(fz_rect r)
{
    return PdfRect{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
}

// Where a page is drawn: its pixel size and the matrix to pass to fz_run_page. fz_run_page first
// applies MuPDF's own page transform (crop box, stored rotation); `ctm` undoes it and maps the
// media box, turned by `rotation`, onto the pixmap instead.
struct Placement {
    // Whole pixels, rounded from the turned media box times the scale; place() only fills in sizes
    // from 1 to 1e6.
    int width = 0;
    int height = 0;
    fz_matrix ctm = fz_identity;
};

// The bounds that pdf_page_transform also reports are thrown away. Only the matrix is returned, so
// that place() and textLayer() can invert it and cancel what fz_run_page applies on its own.
fz_matrix mupdfPageTransform(fz_context* ctx, pdf_page* page)
{
    fz_rect box;
    fz_matrix pageCtm = fz_identity;
    guarded(ctx, [&](fz_context* c) { pdf_page_transform(c, page, &box, &pageCtm); });
    return pageCtm;
}

// Media box 0,0,612,792 at rotation 90 and scale 2 turns to 792 by 612 units, so the pixmap is
// 1584 by 1224 pixels.
Placement place(fz_context* ctx, pdf_page* page, fz_rect mediaBox, int rotation, double scale)
{
    const double boxWidth = mediaBox.x1 - mediaBox.x0;
    const double boxHeight = mediaBox.y1 - mediaBox.y0;
    // Written as a negated conjunction so that NaN sizes or scales also fail, since every
    // comparison with NaN is false.
    if (!(std::isfinite(boxWidth) && std::isfinite(boxHeight) && boxWidth > 0 && boxHeight > 0 &&
          std::isfinite(scale) && scale > 0)) {
        throw PlatformError("The page has an empty media box.");
    }
    fz_rect turned;
    // `turned` gets the media box after the flip and the turn but before translation and scaling,
    // which is why its size is multiplied by `scale` below.
    const fz_matrix m = detail::shownPageMatrix(mediaBox, rotation, scale, turned);

    Placement placement;
    const double width = std::round((turned.x1 - turned.x0) * scale);
    const double height = std::round((turned.y1 - turned.y0) * scale);
    // Also rejects a page that rounds to 0 pixels, such as one under half a pixel wide at this
    // scale, and NaN from an overflowing product.
    if (!(width >= 1 && height >= 1 && width <= 1e6 && height <= 1e6)) {
        throw PlatformError("The page is too small or too large to render at this scale.");
    }
    placement.width = static_cast<int>(width);
    placement.height = static_cast<int>(height);
    // fz_concat applies its first matrix first: MuPDF's own transform is undone, and then the
    // flip, turn, shift and scale of `m` map the media box onto the pixmap.
    placement.ctm = fz_concat(fz_invert_matrix(mupdfPageTransform(ctx, page)), m);
    return placement;
}

// Each call loads a fresh pdf_page at the index the state reports now. The returned handle owns
// it.
mupdf::Owned<pdf_page> loadPage(const PdfPageState& state)
{
    state.owner->requireUnlocked();
    const int index = state.index();
    auto page = mupdf::empty<pdf_page>(state.ctx());
    guarded(state.ctx(), [&](fz_context* c) { page.reset(pdf_load_page(c, state.owner->doc(), index)); });
    return page;
}

// MuPDF renders premultiplied alpha; a Bitmap holds straight alpha.
void unpremultiply(Bitmap& bitmap)
{
    std::uint8_t* p = bitmap.data();
    // Called only for the 4-band bitmaps that renderPage makes with alpha.
    const std::size_t pixels = bitmap.byteCount() / 4;
    for (std::size_t i = 0; i < pixels; ++i, p += 4) {
        const unsigned alpha = p[3];
        // Alpha 0 is skipped to avoid dividing by zero, and 255 needs no change. With alpha 128, a
        // stored 64 becomes (64*255 + 64) / 128 = 128. The min caps channels that exceed their
        // alpha.
        if (alpha != 0 && alpha != 255) {
            for (int k = 0; k < 3; ++k) {
                p[k] = static_cast<std::uint8_t>(std::min(255u, (p[k] * 255u + alpha / 2) / alpha));
            }
        }
    }
}

// The page drawn at `scale`. On white, a page that is one JPEG scan shown at its own resolution
// is decoded instead of drawn, or, when `scan` is given, handed back there as its data (and an
// empty optional returned).
std::optional<Bitmap> renderPage(const PdfPageState& state, double scale, PdfBackground background,
                                 std::optional<PdfPage::ScanJpeg>* scan = nullptr)
{
    fz_context* ctx = state.ctx();
    const fz_rect mediaBox = state.mediaBox();
    const int rotation = state.effectiveRotation();
    auto page = loadPage(state);
    const Placement placement = place(ctx, page.get(), mediaBox, rotation, scale);

    // The scan shortcut is tried only on a white background; a transparent render is always drawn.
    const bool alpha = background == PdfBackground::transparent;
    if (!alpha) {
        const detail::WholePageScan found =
            detail::findWholePageScan(ctx, page.get(), placement.ctm, placement.width, placement.height);
        // The JPEG bytes go back with the placement's pixel size and nothing is decoded, so the
        // caller gets no bitmap.
        if (found.image && scan != nullptr) {
            *scan = PdfPage::ScanJpeg{detail::wholePageScanBytes(ctx, found), placement.width, placement.height};
            return std::nullopt;
        }
        if (found.image) {
            // If decoding gives nothing, control falls through to drawing the page normally.
            std::optional<Bitmap> decoded = detail::decodeWholePageScan(ctx, found);
            if (decoded)
                return decoded;
        }
    }
    // The pixmap wraps the bitmap's memory and uses its stride, so MuPDF draws straight into the
    // Bitmap's rows.
    Bitmap bitmap(placement.width, placement.height, alpha ? 4 : 3);
    auto pixmap = mupdf::empty<fz_pixmap>(ctx);
    guarded(ctx, [&](fz_context* c) {
        pixmap.reset(fz_new_pixmap_with_data(c, fz_device_rgb(c), placement.width, placement.height, nullptr,
                                             alpha ? 1 : 0, static_cast<int>(bitmap.stride()), bitmap.data()));
    });
    guarded(ctx, [&](fz_context* c) {
        if (alpha) {
            // Transparent clears every byte to 0, alpha included. White fills every sample with
            // 255.
            fz_clear_pixmap(c, pixmap.get());
        } else {
            fz_clear_pixmap_with_value(c, pixmap.get(), 255);
        }
    });
    auto device = mupdf::empty<fz_device>(ctx);
    // Identity here, because placement.ctm is passed to fz_run_page instead.
    guarded(ctx, [&](fz_context* c) { device.reset(fz_new_draw_device(c, fz_identity, pixmap.get())); });
    guarded(ctx, [&](fz_context* c) {
        fz_run_page(c, &page.get()->super, device.get(), placement.ctm, nullptr);
        fz_close_device(c, device.get());
    });
    // The device is dropped before the pixmap it draws into, and both are dropped before the
    // bitmap whose memory they borrow is returned.
    device.reset();
    pixmap.reset();
    if (alpha) {
        unpremultiply(bitmap);
    }
    return bitmap;
}

void appendUtf8(std::string& out, char32_t cp)
{
    // Code points above U+10FFFF and surrogate halves become U+FFFD. For example, U+00E9 takes the
    // two-byte branch: 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = 0xFFFD;
    }
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A character quad from the unrotated, y-down extraction space back into PDF page space.
PdfRect quadToPdf(const fz_quad& q, fz_rect mediaBox)
{
    // A turned glyph's quad is not axis-aligned, so its four corners are reduced to their bounding
    // box.
    const double minX = std::min({q.ul.x, q.ur.x, q.ll.x, q.lr.x});
    const double maxX = std::max({q.ul.x, q.ur.x, q.ll.x, q.lr.x});
    const double minY = std::min({q.ul.y, q.ur.y, q.ll.y, q.lr.y});
    const double maxY = std::max({q.ul.y, q.ur.y, q.ll.y, q.lr.y});
    // Extraction y grows downwards from the media box top. With box 0,0,612,792, a glyph spanning
    // y 100 to 112 gets PDF bottom 680 and height 12.
    return PdfRect{minX + mediaBox.x0, mediaBox.y1 - maxY, maxX - minX, maxY - minY};
}

// Only text blocks are read. Each line adds '\n' to `text` but no entry to `characters`, and
// `text` is UTF-8, so byte positions in `text` do not match indexes in `characters`.
PdfTextLayer collectText(const fz_stext_page* stext, fz_rect mediaBox)
{
    PdfTextLayer layer;
    for (const fz_stext_block* block = stext->first_block; block != nullptr; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) {
            continue;
        }
        for (const fz_stext_line* line = block->u.t.first_line; line != nullptr; line = line->next) {
            for (const fz_stext_char* ch = line->first_char; ch != nullptr; ch = ch->next) {
                const auto cp = static_cast<char32_t>(ch->c);
                appendUtf8(layer.text, cp);
                layer.characters.push_back(PdfCharacter{cp, quadToPdf(ch->quad, mediaBox)});
            }
            layer.text += '\n';
        }
    }
    return layer;
}

// Copies a bitmap with alpha into separate colour and alpha planes.
void splitAlpha(const Bitmap& image, std::uint8_t* color, int colorStride, std::uint8_t* alpha, int alphaStride)
{
    // Alpha is taken to be the last band. RGBA gives 3 colour bytes per pixel and gray-alpha gives
    // 1.
    const int colorants = image.bands() - 1;
    const auto bands = static_cast<std::size_t>(image.bands());
    for (int y = 0; y < image.height(); ++y) {
        // Each row starts at its own stride in all three buffers, since MuPDF's pixmap strides
        // need not equal width times bands.
        const std::uint8_t* src = image.data() + image.stride() * static_cast<std::size_t>(y);
        std::uint8_t* c = color + static_cast<std::size_t>(colorStride) * static_cast<std::size_t>(y);
        std::uint8_t* a = alpha + static_cast<std::size_t>(alphaStride) * static_cast<std::size_t>(y);
        for (int x = 0; x < image.width(); ++x, src += bands) {
            for (int k = 0; k < colorants; ++k) {
                *c++ = src[k];
            }
            *a++ = src[colorants];
        }
    }
}

} // namespace

// The media box is flipped and turned, then shifted so the turned box's top-left corner sits at
// the origin, then scaled. Box 0,0,612,792 at rotation 0 flips to y -792..0 and is shifted up by
// 792.
fz_matrix detail::shownPageMatrix(fz_rect mediaBox, int rotation, double scale, fz_rect& turned)
{
    // PDF space (y up) to device space (y down), then a clockwise quarter turn per 90 degrees.
    fz_matrix m = fz_concat(fz_make_matrix(1, 0, 0, -1, 0, 0), fz_rotate(static_cast<float>(rotation)));
    turned = fz_transform_rect(mediaBox, m);
    m = fz_concat(m, fz_translate(-turned.x0, -turned.y0));
    return fz_concat(m, fz_scale(static_cast<float>(scale), static_cast<float>(scale)));
}

PdfPage::PdfPage(std::shared_ptr<detail::PdfPageState> state) : state_(std::move(state)) {}

// The copy shares the owner and takes another reference to the same page object. Its current
// rotation is stored in rotationOfCopy, which setRotation checks to decide where a new rotation
// goes.
PdfPage PdfPage::copy() const
{
    auto copied = std::make_shared<PdfPageState>();
    copied->owner = state_->owner;
    fz_context* ctx = state_->ctx();
    copied->object = mupdf::own(ctx, pdf_keep_obj(ctx, state_->object.get()));
    copied->rotationOfCopy = state_->effectiveRotation();
    return PdfPage(std::move(copied));
}

int PdfPage::rotation() const
{
    return state_->effectiveRotation();
}

void PdfPage::setRotation(int degrees)
{
    // In C++ -90 % 90 is 0, so negative multiples pass here and are left to normaliseRotation.
    if (degrees % 90 != 0) {
        throw std::invalid_argument("PDF page rotation must be a multiple of 90 degrees");
    }
    const int normal = detail::normaliseRotation(degrees);
    // When rotationOfCopy tests true, the rotation stays in this state and the shared page
    // dictionary is not written.
    if (state_->rotationOfCopy) {
        state_->rotationOfCopy = normal;
        return;
    }
    // Written into the page dictionary itself, so every state holding this object sees the new
    // /Rotate.
    guarded(state_->ctx(), [&](fz_context* c) { pdf_dict_put_int(c, state_->object.get(), PDF_NAME(Rotate), normal); });
}

PdfRect PdfPage::mediaBox() const
{
    return toPdfRect(state_->mediaBox());
}

Bitmap PdfPage::render(double scale, PdfBackground background) const
{
    // Without a `scan` pointer, renderPage always returns a bitmap, decoded or drawn, so
    // dereferencing it here has a value.
    return std::move(*renderPage(*state_, scale, background));
}

std::variant<Bitmap, PdfPage::ScanJpeg> PdfPage::renderOrScanJpeg(double scale) const
{
    std::optional<ScanJpeg> scan;
    // Exactly one of the two is filled: renderPage returns nullopt only right after setting
    // `scan`.
    std::optional<Bitmap> bitmap = renderPage(*state_, scale, PdfBackground::white, &scan);
    if (bitmap)
        return std::move(*bitmap);
    return std::move(*scan);
}

Bitmap PdfPage::thumbnail(int maxWidth, int maxHeight) const
{
    if (maxWidth < 1 || maxHeight < 1) {
        throw std::invalid_argument("PDF thumbnail box must be at least 1 x 1 pixels");
    }
    const fz_rect box = state_->mediaBox();
    // At 90 or 270 degrees the shown width is the media box's height.
    const bool quarterTurn = state_->effectiveRotation() % 180 == 90;
    const double width = quarterTurn ? box.y1 - box.y0 : box.x1 - box.x0;
    const double height = quarterTurn ? box.x1 - box.x0 : box.y1 - box.y0;
    // Fitted so that the rounded size stays inside the box.
    const double scale = std::min((maxWidth + 0.49) / width, (maxHeight + 0.49) / height);
    return std::move(*renderPage(*state_, scale, PdfBackground::white));
}

PdfTextLayer PdfPage::textLayer() const
{
    fz_context* ctx = state_->ctx();
    const fz_rect mediaBox = state_->mediaBox();
    auto page = loadPage(*state_);

    // Extract in the unrotated page space with y downwards (MuPDF's text grouping expects y to
    // grow downwards), the media box's top-left corner at the origin.
    const fz_matrix unrotated = fz_make_matrix(1, 0, 0, -1, -mediaBox.x0, mediaBox.y1);
    // Undoing MuPDF's transform keeps /Rotate and the crop box out of the coordinates, which
    // quadToPdf depends on.
    const fz_matrix ctm = fz_concat(fz_invert_matrix(mupdfPageTransform(ctx, page.get())), unrotated);
    const fz_rect bounds = fz_make_rect(0, 0, mediaBox.x1 - mediaBox.x0, mediaBox.y1 - mediaBox.y0);

    auto stext = mupdf::empty<fz_stext_page>(ctx);
    guarded(ctx, [&](fz_context* c) { stext.reset(fz_new_stext_page(c, bounds)); });
    fz_stext_options options{};
    options.flags = 0;
    auto device = mupdf::empty<fz_device>(ctx);
    guarded(ctx, [&](fz_context* c) { device.reset(fz_new_stext_device(c, stext.get(), &options)); });
    guarded(ctx, [&](fz_context* c) {
        fz_run_page(c, &page.get()->super, device.get(), ctm, nullptr);
        fz_close_device(c, device.get());
    });
    return collectText(stext.get(), mediaBox);
}

// The image becomes XObject Im0 of a fresh resources dictionary. A one-line content stream draws
// it through `placement` on a page with box 0,0,width,height and rotation 0. The page is inserted
// last, and its state holds only the owner and the page object.
std::shared_ptr<PdfPageState> detail::appendImagePage(const std::shared_ptr<PdfDocumentState>& document, pdf_obj* image,
                                                      double width, double height, fz_matrix placement)
{
    fz_context* ctx = document->ctx();
    auto resources = mupdf::empty<pdf_obj>(ctx);
    guarded(ctx, [&](fz_context* c) { resources.reset(pdf_new_dict(c, document->doc(), 1)); });
    guarded(ctx, [&](fz_context* c) {
        pdf_obj* xobjects = pdf_dict_put_dict(c, resources.get(), PDF_NAME(XObject), 1);
        pdf_dict_puts(c, xobjects, "Im0", image);
    });
    char drawing[160];
    // An image XObject fills the unit square, so the cm matrix decides where and how large it
    // appears on the page.
    const int length = std::snprintf(drawing, sizeof drawing, "q %g %g %g %g %g %g cm /Im0 Do Q\n", placement.a,
                                     placement.b, placement.c, placement.d, placement.e, placement.f);
    auto contents = mupdf::empty<fz_buffer>(ctx);
    guarded(ctx, [&](fz_context* c) {
        contents.reset(fz_new_buffer_from_copied_data(c, reinterpret_cast<const unsigned char*>(drawing),
                                                      static_cast<std::size_t>(length)));
    });
    auto pageObject = mupdf::empty<pdf_obj>(ctx);
    guarded(ctx, [&](fz_context* c) {
        const fz_rect box = fz_make_rect(0, 0, static_cast<float>(width), static_cast<float>(height));
        pageObject.reset(pdf_add_page(c, document->doc(), box, 0, resources.get(), contents.get()));
    });
    // Index -1 appends the page after the last one.
    guarded(ctx, [&](fz_context* c) { pdf_insert_page(c, document->doc(), -1, pageObject.get()); });

    auto pageState = std::make_shared<PdfPageState>();
    pageState->owner = document;
    pageState->object = std::move(pageObject);
    return pageState;
}

PdfPage PdfPage::fromImage(const Bitmap& image)
{
    // The page state keeps a shared owner of this new document, so the page outlives the local
    // PdfDocument.
    PdfDocument document = PdfDocument::create();
    PdfDocumentState& state = *document.state_;
    fz_context* ctx = state.ctx();
    const int width = image.width();
    const int height = image.height();
    // A gray or gray-alpha bitmap has 1 colorant and is added as gray; any other is added as RGB.
    const int colorants = image.hasAlpha() ? image.bands() - 1 : image.bands();

    // Colour samples without alpha, and the alpha channel as a soft mask of its own. Without
    // alpha the bitmap's own pixels are used: MuPDF only reads them while adding the image.
    auto color = mupdf::empty<fz_pixmap>(ctx);
    auto mask = mupdf::empty<fz_pixmap>(ctx);
    if (!image.hasAlpha()) {
        guarded(ctx, [&](fz_context* c) {
            fz_colorspace* space = colorants == 1 ? fz_device_gray(c) : fz_device_rgb(c);
            color.reset(fz_new_pixmap_with_data(c, space, width, height, nullptr, 0, static_cast<int>(image.stride()),
                                                const_cast<std::uint8_t*>(image.data())));
        });
    } else {
        guarded(ctx, [&](fz_context* c) {
            fz_colorspace* space = colorants == 1 ? fz_device_gray(c) : fz_device_rgb(c);
            color.reset(fz_new_pixmap(c, space, width, height, nullptr, 0));
        });
        guarded(ctx,
                [&](fz_context* c) { mask.reset(fz_new_pixmap(c, fz_device_gray(c), width, height, nullptr, 0)); });
        // Fresh pixmaps are filled here, so neither the colour nor the mask pixmap refers to the
        // bitmap's memory.
        splitAlpha(image, fz_pixmap_samples(ctx, color.get()), fz_pixmap_stride(ctx, color.get()),
                   fz_pixmap_samples(ctx, mask.get()), fz_pixmap_stride(ctx, mask.get()));
    }

    auto maskImage = mupdf::empty<fz_image>(ctx);
    if (mask) {
        // The alpha plane becomes the picture's soft mask.
        guarded(ctx, [&](fz_context* c) { maskImage.reset(fz_new_image_from_pixmap(c, mask.get(), nullptr)); });
    }
    auto picture = mupdf::empty<fz_image>(ctx);
    guarded(ctx, [&](fz_context* c) { picture.reset(fz_new_image_from_pixmap(c, color.get(), maskImage.get())); });
    auto imageObject = mupdf::empty<pdf_obj>(ctx);
    // pdf_add_image writes the image, with its mask, into the document. After this the pixmaps and
    // fz_images are released, including the one wrapping the bitmap's pixels on the no-alpha path.
    guarded(ctx, [&](fz_context* c) { imageObject.reset(pdf_add_image(c, state.doc(), picture.get())); });
    picture.reset();
    maskImage.reset();
    color.reset();
    mask.reset();

    // [w 0 0 h 0 0] stretches the unit image square over the whole page at one PDF unit per pixel,
    // so an 800x600 bitmap gives an 800x600 page.
    return PdfPage(
        detail::appendImagePage(document.state_, imageObject.get(), width, height,
                                fz_make_matrix(static_cast<float>(width), 0, 0, static_cast<float>(height), 0, 0)));
}

} // namespace sorvane
