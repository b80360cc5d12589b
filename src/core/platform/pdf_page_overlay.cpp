// PdfPage::addOverlay on MuPDF: another document's page drawn over a page as a form XObject.

#include "core/platform/pdf_document.h"

#include "core/platform/pdf_state.h"
#include "core/platform/platform_error.h"

#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sorvane {

using detail::PdfDocumentState;
using detail::PdfPageState;
using mupdf::guarded;

namespace {

// A number as a content stream writes it: fixed notation whatever the locale, no trailing zeros.
void appendNumber(std::string& out, double value)
{
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 5);
    std::string_view text(digits, static_cast<std::size_t>(result.ptr - digits));
    if (text.find('.') != std::string_view::npos) {
        text.remove_suffix(text.size() - 1 - text.find_last_not_of('0'));
        if (text.back() == '.')
            text.remove_suffix(1);
    }
    out += text == "-0" ? "0" : text;
    out += ' ';
}

mupdf::Owned<fz_buffer> bufferOf(fz_context* ctx, std::string_view text)
{
    auto buffer = mupdf::empty<fz_buffer>(ctx);
    guarded(ctx, [&](fz_context* c) {
        buffer.reset(
            fz_new_buffer_from_copied_data(c, reinterpret_cast<const unsigned char*>(text.data()), text.size()));
    });
    return buffer;
}

// A new content stream object of the document holding `text`.
mupdf::Owned<pdf_obj> addContentStream(PdfDocumentState& document, std::string_view text)
{
    fz_context* ctx = document.ctx();
    const auto buffer = bufferOf(ctx, text);
    auto stream = mupdf::empty<pdf_obj>(ctx);
    guarded(ctx, [&](fz_context* c) { stream.reset(pdf_add_stream(c, document.doc(), buffer.get(), nullptr, 0)); });
    return stream;
}

// The drawing of a page: its content streams, decoded and joined.
mupdf::Owned<fz_buffer> pageDrawing(const PdfPageState& page)
{
    fz_context* ctx = page.ctx();
    auto drawing = mupdf::empty<fz_buffer>(ctx);
    guarded(ctx, [&](fz_context* c) { drawing.reset(fz_new_buffer(c, 1024)); });
    pdf_obj* contents = nullptr;
    int count = 0;
    guarded(ctx, [&](fz_context* c) {
        contents = pdf_dict_get(c, page.object.get(), PDF_NAME(Contents));
        count = pdf_is_array(c, contents) ? pdf_array_len(c, contents) : (pdf_is_stream(c, contents) ? 1 : 0);
    });
    for (int i = 0; i < count; ++i) {
        pdf_obj* stream = nullptr;
        guarded(ctx, [&](fz_context* c) {
            stream = pdf_is_array(c, contents) ? pdf_array_get(c, contents, i) : contents;
            if (!pdf_is_stream(c, stream))
                stream = nullptr;
        });
        if (stream == nullptr)
            continue;
        auto part = mupdf::empty<fz_buffer>(ctx);
        guarded(ctx, [&](fz_context* c) { part.reset(pdf_load_stream(c, stream)); });
        // Streams of one page join at token boundaries; a line feed keeps them apart.
        guarded(ctx, [&](fz_context* c) {
            fz_append_buffer(c, drawing.get(), part.get());
            fz_append_byte(c, drawing.get(), '\n');
        });
    }
    return drawing;
}

} // namespace

void PdfPage::addOverlay(const PdfPage& layer)
{
    PdfDocumentState& target = *state_->owner;
    const PdfPageState& source = *layer.state_;
    if (source.owner == state_->owner) {
        throw std::invalid_argument("A PDF overlay must come from another document");
    }
    fz_context* ctx = target.ctx();
    source.owner->requireUnlocked();
    target.requireUnlocked();

    // The layer's resources (its fonts) are copied once per layer document, as the pages of one
    // source are by insertPage.
    if (!target.copier || target.copier->source() != source.owner) {
        target.copier.reset();
        target.copier = std::make_unique<detail::PdfObjectCopier>(source.owner, target);
    }
    pdf_obj* sourceResources = nullptr;
    guarded(source.ctx(), [&](fz_context* c) {
        sourceResources = pdf_dict_get_inheritable(c, source.object.get(), PDF_NAME(Resources));
    });
    const mupdf::Owned<pdf_obj> resources = target.copier->copy(sourceResources);
    const fz_rect layerBox = source.mediaBox();
    const auto drawing = pageDrawing(source);

    // The layer as a form XObject of this document.
    auto formDict = mupdf::empty<pdf_obj>(ctx);
    guarded(ctx, [&](fz_context* c) { formDict.reset(pdf_new_dict(c, target.doc(), 4)); });
    guarded(ctx, [&](fz_context* c) {
        pdf_dict_put(c, formDict.get(), PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(c, formDict.get(), PDF_NAME(Subtype), PDF_NAME(Form));
        pdf_dict_put_rect(c, formDict.get(), PDF_NAME(BBox), layerBox);
        if (resources)
            pdf_dict_put(c, formDict.get(), PDF_NAME(Resources), resources.get());
        else
            pdf_dict_put_dict(c, formDict.get(), PDF_NAME(Resources), 0);
    });
    auto form = mupdf::empty<pdf_obj>(ctx);
    guarded(ctx, [&](fz_context* c) { form.reset(pdf_add_stream(c, target.doc(), drawing.get(), formDict.get(), 0)); });

    // The page's resources with the form added under a name they do not use yet. The page's own
    // dictionaries are copied first: other pages may share them.
    pdf_obj* page = state_->object.get();
    auto pageResources = mupdf::empty<pdf_obj>(ctx);
    guarded(ctx, [&](fz_context* c) {
        pdf_obj* own = pdf_dict_get_inheritable(c, page, PDF_NAME(Resources));
        pageResources.reset(pdf_is_dict(c, own) ? pdf_copy_dict(c, own) : pdf_new_dict(c, target.doc(), 1));
    });
    auto xobjects = mupdf::empty<pdf_obj>(ctx);
    guarded(ctx, [&](fz_context* c) {
        pdf_obj* own = pdf_dict_get(c, pageResources.get(), PDF_NAME(XObject));
        xobjects.reset(pdf_is_dict(c, own) ? pdf_copy_dict(c, own) : pdf_new_dict(c, target.doc(), 1));
    });
    std::string name;
    for (int n = 0; name.empty(); ++n) {
        const std::string candidate = "Overlay" + std::to_string(n);
        bool taken = false;
        guarded(ctx, [&](fz_context* c) { taken = pdf_dict_gets(c, xobjects.get(), candidate.c_str()) != nullptr; });
        if (!taken)
            name = candidate;
    }
    guarded(ctx, [&](fz_context* c) {
        pdf_dict_puts(c, xobjects.get(), name.c_str(), form.get());
        pdf_dict_put(c, pageResources.get(), PDF_NAME(XObject), xobjects.get());
    });

    // Layer space to this page's space: the layer box onto the page as it is shown (y down from
    // its top-left corner), then back from the shown page into page space.
    fz_rect shown;
    const fz_matrix toShown = detail::shownPageMatrix(state_->mediaBox(), state_->effectiveRotation(), 1.0, shown);
    const double layerWidth = layerBox.x1 - layerBox.x0;
    const double layerHeight = layerBox.y1 - layerBox.y0;
    if (!(layerWidth > 0 && layerHeight > 0)) {
        throw PlatformError("The overlay page has an empty media box.");
    }
    const double sx = (shown.x1 - shown.x0) / layerWidth;
    const double sy = (shown.y1 - shown.y0) / layerHeight;
    const fz_matrix layerToShown =
        fz_make_matrix(static_cast<float>(sx), 0, 0, static_cast<float>(-sy), static_cast<float>(-layerBox.x0 * sx),
                       static_cast<float>(layerBox.y1 * sy));
    const fz_matrix m = fz_concat(layerToShown, fz_invert_matrix(toShown));

    // The page's drawing between q and Q, so that whatever state it leaves does not move the
    // layer, then the layer.
    std::string draw = "Q\nq ";
    for (float v : {m.a, m.b, m.c, m.d, m.e, m.f})
        appendNumber(draw, v);
    draw += "cm /" + name + " Do Q\n";
    const auto opening = addContentStream(target, "q\n");
    const auto closing = addContentStream(target, draw);
    auto contents = mupdf::empty<pdf_obj>(ctx);
    guarded(ctx, [&](fz_context* c) { contents.reset(pdf_new_array(c, target.doc(), 4)); });
    guarded(ctx, [&](fz_context* c) {
        pdf_array_push(c, contents.get(), opening.get());
        pdf_obj* own = pdf_dict_get(c, page, PDF_NAME(Contents));
        if (pdf_is_array(c, own)) {
            for (int i = 0; i < pdf_array_len(c, own); ++i)
                pdf_array_push(c, contents.get(), pdf_array_get(c, own, i));
        } else if (own != nullptr) {
            pdf_array_push(c, contents.get(), own);
        }
        pdf_array_push(c, contents.get(), closing.get());
    });
    guarded(ctx, [&](fz_context* c) {
        pdf_dict_put(c, page, PDF_NAME(Resources), pageResources.get());
        pdf_dict_put(c, page, PDF_NAME(Contents), contents.get());
    });
}

} // namespace sorvane
