#include "core/platform/text_layout.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace sorvane {

namespace {

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct SurfaceDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDestroy {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
struct FontDescriptionFree {
    void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};
struct AttrListUnref {
    void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
};
struct LayoutIterFree {
    void operator()(PangoLayoutIter* iter) const { pango_layout_iter_free(iter); }
};

// The least amount of text laid out for one frame; a full A4 frame at 12 points holds about
// 4,000 bytes of prose.
constexpr std::size_t minimumChunk = 4096;

// Pango takes valid UTF-8 without NUL bytes only.
std::string layoutText(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    const char* cursor = text.data();
    const char* const end = text.data() + text.size();
    while (cursor < end) {
        const char* validEnd = nullptr;
        const bool valid = g_utf8_validate_len(cursor, static_cast<gsize>(end - cursor), &validEnd);
        result.append(cursor, validEnd);
        if (valid)
            break;
        result += "\xEF\xBF\xBD";
        cursor = validEnd + 1;
    }
    return result;
}

std::size_t codePointBoundaryAtOrAfter(const std::string& text, std::size_t position)
{
    while (position < text.size() && (static_cast<unsigned char>(text[position]) & 0xC0) == 0x80)
        ++position;
    return position;
}

int pangoUnits(double points)
{
    return pango_units_from_double(points);
}

} // namespace

struct TextLayout::State {
    std::unique_ptr<std::FILE, FileClose> file;
    int writeError = 0;
    std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface;
    std::unique_ptr<cairo_t, CairoDestroy> cr;
    std::unique_ptr<PangoFontMap, GObjectUnref> fontMap;
    std::unique_ptr<PangoContext, GObjectUnref> context;
    std::unique_ptr<PangoFontDescription, FontDescriptionFree> font;
    std::unique_ptr<PangoAttrList, AttrListUnref> attributes;
    std::string text;
    std::size_t lastDrawn = 0;
    bool closed = false;

    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length)
    {
        auto* state = static_cast<State*>(closure);
        if (state->writeError != 0)
            return CAIRO_STATUS_WRITE_ERROR;
        if (std::fwrite(data, 1, length, state->file.get()) != length) {
            state->writeError = errno != 0 ? errno : EIO;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }

    std::unique_ptr<PangoLayout, GObjectUnref> layoutOf(std::size_t position, std::size_t end, double width) const
    {
        std::unique_ptr<PangoLayout, GObjectUnref> layout(pango_layout_new(context.get()));
        pango_layout_set_font_description(layout.get(), font.get());
        pango_layout_set_width(layout.get(), pangoUnits(width));
        // Words longer than a line break between characters instead of running off the frame.
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        // Without hyphens at such breaks: the text stays as written, and Pango need not reshape
        // the word for every break it tries, which made long unbroken runs slow.
        pango_layout_set_attributes(layout.get(), attributes.get());
        pango_layout_set_text(layout.get(), text.data() + position, static_cast<int>(end - position));
        return layout;
    }
};

TextLayout::TextLayout(std::unique_ptr<State> state) : state_(std::move(state)) {}

TextLayout::~TextLayout()
{
    if (!state_->closed && state_->surface)
        cairo_surface_finish(state_->surface.get());
}

std::unique_ptr<TextLayout> TextLayout::create(const std::filesystem::path& path, double pageWidth, double pageHeight,
                                               std::string_view text, double fontSize)
{
    auto state = std::make_unique<State>();
    state->file.reset(std::fopen(path.c_str(), "wb"));
    if (!state->file)
        return nullptr;
    auto failed = [&] {
        // Nothing of a PDF that could not be started stays behind.
        state.reset();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return nullptr;
    };
    state->surface.reset(cairo_pdf_surface_create_for_stream(&State::write, state.get(), pageWidth, pageHeight));
    if (cairo_surface_status(state->surface.get()) != CAIRO_STATUS_SUCCESS)
        return failed();
    state->cr.reset(cairo_create(state->surface.get()));
    if (cairo_status(state->cr.get()) != CAIRO_STATUS_SUCCESS)
        return failed();
    cairo_set_source_rgb(state->cr.get(), 0, 0, 0);

    // A font map of our own: the default one is shared per thread and keeps its caches forever.
    state->fontMap.reset(pango_cairo_font_map_new());
    state->context.reset(pango_font_map_create_context(state->fontMap.get()));
    // PDF user space is in points: 72 units per inch makes a 12-point font 12 units high.
    pango_cairo_context_set_resolution(state->context.get(), 72);
    pango_cairo_update_context(state->cr.get(), state->context.get());
    state->font.reset(pango_font_description_from_string("Sans"));
    pango_font_description_set_size(state->font.get(), pangoUnits(fontSize));
    state->attributes.reset(pango_attr_list_new());
    pango_attr_list_insert(state->attributes.get(), pango_attr_insert_hyphens_new(FALSE));
    state->text = layoutText(text);
    return std::unique_ptr<TextLayout>(new TextLayout(std::move(state)));
}

std::size_t TextLayout::textSize() const
{
    return state_->text.size();
}

void TextLayout::beginPage()
{
    // Cairo begins a page with the first drawing after the previous cairo_show_page().
}

std::size_t TextLayout::drawFitting(std::size_t position, const LayoutFrame& frame)
{
    State& state = *state_;
    const std::size_t rest = state.text.size() - std::min(position, state.text.size());
    if (rest == 0)
        return 0;
    const int frameHeight = pangoUnits(frame.height);
    // Lay out a piece of the text a little larger than what the previous frame took, and grow it
    // until it overflows the frame or holds the rest of the text, so that a long text costs a
    // bounded amount of layout per page instead of a layout of everything that remains.
    std::size_t chunk = std::max(minimumChunk, state.lastDrawn + state.lastDrawn / 2);
    for (;;) {
        const std::size_t end = codePointBoundaryAtOrAfter(state.text, position + std::min(chunk, rest));
        auto layout = state.layoutOf(position, end, frame.width);
        std::unique_ptr<PangoLayoutIter, LayoutIterFree> iter(pango_layout_get_iter(layout.get()));

        std::size_t drawn = end - position;
        bool overflowed = false;
        int fittingLines = 0;
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter.get(), nullptr, &logical);
            if (logical.y + logical.height > frameHeight) {
                drawn = static_cast<std::size_t>(pango_layout_iter_get_line_readonly(iter.get())->start_index);
                overflowed = true;
                break;
            }
            ++fittingLines;
        } while (pango_layout_iter_next_line(iter.get()));

        if (!overflowed && end < state.text.size()) {
            chunk *= 2;
            continue;
        }

        iter.reset(pango_layout_get_iter(layout.get()));
        for (int line = 0; line < fittingLines; ++line, pango_layout_iter_next_line(iter.get())) {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter.get(), nullptr, &logical);
            const int baseline = pango_layout_iter_get_baseline(iter.get());
            cairo_move_to(state.cr.get(), frame.x + pango_units_to_double(logical.x),
                          frame.y + pango_units_to_double(baseline));
            pango_cairo_show_layout_line(state.cr.get(), pango_layout_iter_get_line_readonly(iter.get()));
        }
        state.lastDrawn = drawn;
        return drawn;
    }
}

void TextLayout::endPage()
{
    cairo_show_page(state_->cr.get());
}

void TextLayout::close()
{
    State& state = *state_;
    if (state.closed)
        return;
    state.closed = true;
    state.cr.reset();
    cairo_surface_finish(state.surface.get());
    const cairo_status_t status = cairo_surface_status(state.surface.get());
    state.surface.reset();
    std::FILE* file = state.file.release();
    const bool flushed = std::fflush(file) == 0;
    int error = state.writeError != 0 ? state.writeError : (flushed ? 0 : errno);
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    if (error == 0 && status != CAIRO_STATUS_SUCCESS)
        error = EIO;
    if (error != 0)
        throw std::system_error(error, std::generic_category());
}

} // namespace sorvane
