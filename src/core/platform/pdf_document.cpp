// PdfDocument on MuPDF: opening, the page tree, page copies, the Info dictionary and saving.
// Rendering, text and image pages are in pdf_page.cpp.

#include "core/platform/pdf_document.h"

#include "core/platform/pdf_state.h"
#include "core/platform/pdf_structure.h"
#include "core/platform/platform_error.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace sorvane {

using mupdf::guarded;
using mupdf::own;

namespace detail {

// Maps any angle to 0, 90, 180 or 270, rounding to the nearest quarter turn, with ties going up:
// -100 becomes 260 and then 270; 44 becomes 0; 45 becomes 90; 315 rounds up to 360, which becomes
// 0.
int normaliseRotation(int degrees) noexcept
{
    // In C++, % keeps the sign of the dividend, so a negative angle stays negative here and needs
    // the correction below.
    int r = degrees % 360;
    if (r < 0) {
        r += 360;
    }
    return ((r + 45) / 90 * 90) % 360;
}

std::shared_ptr<PdfDocumentState> PdfDocumentState::make(mupdf::ContextPtr context, pdf_document* document)
{
    auto state = std::make_shared<PdfDocumentState>();
    // The raw context is read before the move, because `context` is empty afterwards and own()
    // still needs the context.
    fz_context* ctx = context.get();
    state->context = std::move(context);
    state->document = own(ctx, document);
    return state;
}

// Throws for a document that still needs a password. Reading pages or Info, inserting, carrying
// and saving all call this first.
void PdfDocumentState::requireUnlocked() const
{
    int locked = 0;
    guarded(ctx(), [&](fz_context* c) { locked = pdf_needs_password(c, doc()); });
    if (locked != 0) {
        throw PlatformError("The PDF document is password-protected.");
    }
}

// Finds the page's current position by looking up its object, so the result follows insertions
// made after the PdfPage was taken. A page whose object has left the page tree throws instead of
// returning -1.
int PdfPageState::index() const
{
    int found = -1;
    guarded(ctx(), [&](fz_context* c) { found = pdf_lookup_page_number(c, owner->doc(), object.get()); });
    if (found < 0) {
        throw PlatformError("The page is no longer part of its document.");
    }
    return found;
}

// /Rotate may be inherited from a page-tree ancestor. A missing value reads as 0, and any stored
// angle is rounded by normaliseRotation.
int PdfPageState::storedRotation() const
{
    int rotate = 0;
    guarded(ctx(), [&](fz_context* c) {
        rotate = pdf_to_int(c, pdf_dict_get_inheritable(c, object.get(), PDF_NAME(Rotate)));
    });
    return normaliseRotation(rotate);
}

fz_rect PdfPageState::mediaBox() const
{
    fz_rect box = fz_empty_rect;
    guarded(ctx(), [&](fz_context* c) {
        box = pdf_to_rect(c, pdf_dict_get_inheritable(c, object.get(), PDF_NAME(MediaBox)));
    });
    // The corners may be stored in any order; sorting them gives x0 <= x1 and y0 <= y1.
    const fz_rect normal{std::fmin(box.x0, box.x1), std::fmin(box.y0, box.y1), std::fmax(box.x0, box.x1),
                         std::fmax(box.y0, box.y1)};
    // A missing or degenerate box falls back to 612 by 792 points, the US Letter size.
    if (fz_is_empty_rect(normal)) {
        return fz_make_rect(0, 0, 612, 792);
    }
    return normal;
}

} // namespace detail

namespace {

using detail::PdfDocumentState;
using detail::PdfPageState;

// The page keys a copy takes (inherited values included). Annotations follow with
// carryStructure(), once every page they may point to has been copied; keys that belong to
// document-wide structures (structure tree, articles) are left out.
pdf_obj* const copiedPageKeys[] = {
    PDF_NAME(Contents), PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox),  PDF_NAME(BleedBox),
    PDF_NAME(TrimBox),  PDF_NAME(ArtBox),    PDF_NAME(Rotate),   PDF_NAME(UserUnit), PDF_NAME(Group),
};

// Inserts a new page dictionary sharing the source page's objects; used when the source page is
// in the destination document itself.
void insertSameDocumentCopy(PdfDocumentState& state, pdf_obj* source, int index)
{
    fz_context* ctx = state.ctx();
    auto dict = mupdf::empty<pdf_obj>(ctx);
    // Values are put by reference, not copied: the new page shares contents and resources with its
    // source.
    guarded(ctx, [&](fz_context* c) { dict.reset(pdf_new_dict(c, state.doc(), 8)); });
    guarded(ctx, [&](fz_context* c) {
        pdf_dict_put(c, dict.get(), PDF_NAME(Type), PDF_NAME(Page));
        for (pdf_obj* key : copiedPageKeys) {
            // Inherited values are written onto the new dictionary because the new page may sit
            // under a different parent in the page tree.
            pdf_obj* value = pdf_dict_get_inheritable(c, source, key);
            if (value != nullptr) {
                pdf_dict_put(c, dict.get(), key, value);
            }
        }
    });
    auto reference = mupdf::empty<pdf_obj>(ctx);
    // pdf_add_object gives the dictionary an object number; the page tree needs that indirect
    // reference.
    guarded(ctx, [&](fz_context* c) { reference.reset(pdf_add_object(c, state.doc(), dict.get())); });
    guarded(ctx, [&](fz_context* c) { pdf_insert_page(c, state.doc(), index, reference.get()); });
}

// Inserts a copy of a page of another document, its objects copied once per source document.
void insertCopiedPage(PdfDocumentState& state, const PdfPageState& page, int index)
{
    fz_context* ctx = state.ctx();
    // One copier is kept per source document, so objects shared by several pages of that source
    // are copied once. Inserting a page from another document replaces the copier, and with it the
    // record of earlier pages, so carryStructure can then no longer reach the earlier source.
    if (!state.copier || state.copier->source() != page.owner) {
        state.copier.reset();
        state.copier = std::make_unique<detail::PdfObjectCopier>(page.owner, state);
    }
    detail::PdfObjectCopier& copier = *state.copier;
    pdf_obj* source = page.object.get();
    int sourceNumber = 0;
    int copied = 0;
    guarded(ctx, [&](fz_context* c) {
        sourceNumber = pdf_to_num(c, source);
        // The object number is reserved before the dictionary exists, so that it can be mapped
        // before any key is copied.
        copied = pdf_create_object(c, state.doc());
    });
    // Mapped first: anything on the page that refers to the page itself refers to the copy.
    copier.map(sourceNumber, copied);
    auto dict = mupdf::empty<pdf_obj>(ctx);
    guarded(ctx, [&](fz_context* c) {
        dict.reset(pdf_new_dict(c, state.doc(), 12));
        pdf_dict_put(c, dict.get(), PDF_NAME(Type), PDF_NAME(Page));
    });
    for (pdf_obj* key : copiedPageKeys) {
        pdf_obj* value = nullptr;
        guarded(ctx, [&](fz_context* c) { value = pdf_dict_get_inheritable(c, source, key); });
        // An empty copy leaves the key out of the new page.
        const mupdf::Owned<pdf_obj> copy = copier.copy(value);
        if (copy)
            guarded(ctx, [&](fz_context* c) { pdf_dict_put(c, dict.get(), key, copy.get()); });
    }
    auto reference = mupdf::empty<pdf_obj>(ctx);
    guarded(ctx, [&](fz_context* c) {
        // Fills the reserved number with the finished dictionary.
        pdf_update_object(c, state.doc(), copied, dict.get());
        reference.reset(pdf_new_indirect(c, state.doc(), copied, 0));
    });
    guarded(ctx, [&](fz_context* c) { pdf_insert_page(c, state.doc(), index, reference.get()); });
    // Records the page as a source and target object-number pair. carryAnnotations goes through
    // these pairs and uses the target number as each annotation's /P.
    copier.pages.emplace_back(sourceNumber, copied);
}

} // namespace

PdfDocument::PdfDocument(std::shared_ptr<detail::PdfDocumentState> state) : state_(std::move(state)) {}

// Each document gets a context of its own.
PdfDocument PdfDocument::create()
{
    mupdf::ContextPtr context = mupdf::newContext();
    pdf_document* document = nullptr;
    guarded(context.get(), [&](fz_context* c) { document = pdf_create_document(c); });
    return PdfDocument(PdfDocumentState::make(std::move(context), document));
}

// Returns nullopt for any MuPDF failure to open the file. A password-protected file still opens;
// isLocked tells which it is.
std::optional<PdfDocument> PdfDocument::open(const std::filesystem::path& path)
{
    mupdf::ContextPtr context = mupdf::newContext();
    const char* name = path.c_str();
    pdf_document* document = nullptr;
    try {
        guarded(context.get(), [&](fz_context* c) { document = pdf_open_document(c, name); });
    } catch (const PlatformError&) {
        return std::nullopt;
    }
    return PdfDocument(PdfDocumentState::make(std::move(context), document));
}

namespace {

// The document read from bytes in `ctx` (copied into MuPDF's own buffer or read where they are);
// nullptr when they are not a readable PDF.
pdf_document* openBytes(fz_context* ctx, std::span<const std::uint8_t> bytes, bool copy)
{
    pdf_document* document = nullptr;
    try {
        auto buffer = mupdf::empty<fz_buffer>(ctx);
        guarded(ctx, [&](fz_context* c) {
            // With copy false, MuPDF reads the caller's bytes where they are, so they must outlive
            // the document.
            buffer.reset(copy ? fz_new_buffer_from_copied_data(c, bytes.data(), bytes.size())
                              : fz_new_buffer_from_shared_data(c, bytes.data(), bytes.size()));
        });
        auto stream = mupdf::empty<fz_stream>(ctx);
        // MuPDF keeps its own references to the buffer and the stream, so these local handles can
        // be released when this scope ends.
        guarded(ctx, [&](fz_context* c) { stream.reset(fz_open_buffer(c, buffer.get())); });
        guarded(ctx, [&](fz_context* c) { document = pdf_open_document_with_stream(c, stream.get()); });
    } catch (const PlatformError&) {
        return nullptr;
    }
    return document;
}

} // namespace

std::optional<PdfDocument> PdfDocument::open(std::span<const std::uint8_t> bytes)
{
    mupdf::ContextPtr context = mupdf::newContext();
    pdf_document* document = openBytes(context.get(), bytes, true);
    if (document == nullptr)
        return std::nullopt;
    return PdfDocument(PdfDocumentState::make(std::move(context), document));
}

// The caller must keep `bytes` alive and unchanged for as long as the document exists.
std::optional<PdfDocument> PdfDocument::openInPlace(std::span<const std::uint8_t> bytes)
{
    mupdf::ContextPtr context = mupdf::newContext();
    pdf_document* document = openBytes(context.get(), bytes, false);
    if (document == nullptr)
        return std::nullopt;
    return PdfDocument(PdfDocumentState::make(std::move(context), document));
}

// Does not call requireUnlocked, so it can be asked of a locked document.
bool PdfDocument::isLocked() const
{
    int locked = 0;
    guarded(state_->ctx(), [&](fz_context* c) { locked = pdf_needs_password(c, state_->doc()); });
    return locked != 0;
}

bool PdfDocument::wasRepaired() const
{
    int repaired = 0;
    guarded(state_->ctx(), [&](fz_context* c) { repaired = pdf_was_repaired(c, state_->doc()); });
    return repaired != 0;
}

// Throws PlatformError for a locked document.
int PdfDocument::pageCount() const
{
    state_->requireUnlocked();
    int count = 0;
    guarded(state_->ctx(), [&](fz_context* c) { count = pdf_count_pages(c, state_->doc()); });
    return count;
}

std::optional<PdfPage> PdfDocument::page(int index) const
{
    // An index outside [0, pageCount()) gives nullopt; a locked document throws through
    // pageCount().
    if (index < 0 || index >= pageCount()) {
        return std::nullopt;
    }
    fz_context* ctx = state_->ctx();
    auto object = mupdf::empty<pdf_obj>(ctx);
    // The page object is kept with its own reference, and the page state shares ownership of the
    // document, so a PdfPage stays valid after the PdfDocument handle is gone.
    guarded(ctx, [&](fz_context* c) { object.reset(pdf_keep_obj(c, pdf_lookup_page_obj(c, state_->doc(), index))); });
    auto pageState = std::make_shared<PdfPageState>();
    pageState->owner = state_;
    pageState->object = std::move(object);
    return PdfPage(std::move(pageState));
}

std::map<std::string, std::string> PdfDocument::attributes() const
{
    state_->requireUnlocked();
    fz_context* ctx = state_->ctx();
    pdf_obj* info = nullptr;
    int count = 0;
    guarded(ctx, [&](fz_context* c) {
        info = pdf_dict_get(c, pdf_trailer(c, state_->doc()), PDF_NAME(Info));
        count = pdf_is_dict(c, info) ? pdf_dict_len(c, info) : 0;
    });

    std::map<std::string, std::string> result;
    for (int i = 0; i < count; ++i) {
        const char* key = nullptr;
        const char* text = nullptr; // string or name values
        // Only scalar values are turned into text; arrays, dictionaries and null stay `other` and
        // are left out.
        enum class Kind { other, string, integer, real, boolean } kind = Kind::other;
        int integer = 0;
        double real = 0;
        guarded(ctx, [&](fz_context* c) {
            key = pdf_to_name(c, pdf_dict_get_key(c, info, i));
            pdf_obj* value = pdf_dict_get_val(c, info, i);
            if (pdf_is_string(c, value)) {
                kind = Kind::string;
                text = pdf_to_text_string(c, value);
            } else if (pdf_is_name(c, value)) {
                kind = Kind::string;
                text = pdf_to_name(c, value);
            } else if (pdf_is_int(c, value)) {
                kind = Kind::integer;
                integer = pdf_to_int(c, value);
            } else if (pdf_is_real(c, value)) {
                kind = Kind::real;
                real = pdf_to_real(c, value);
            } else if (pdf_is_bool(c, value)) {
                kind = Kind::boolean;
                integer = pdf_to_bool(c, value);
            }
        });
        // Entries with no key or an empty key are skipped.
        if (key == nullptr || *key == '\0') {
            continue;
        }
        switch (kind) {
        case Kind::string:
            result[key] = text != nullptr ? text : "";
            break;
        case Kind::integer:
            result[key] = std::to_string(integer);
            break;
        case Kind::real:
            // std::to_string prints six decimals, so 1.5 becomes "1.500000".
            result[key] = std::to_string(real);
            break;
        case Kind::boolean:
            result[key] = integer != 0 ? "true" : "false";
            break;
        case Kind::other:
            break;
        }
    }
    return result;
}

void PdfDocument::insertPage(const PdfPage& page, int index)
{
    // An index equal to pageCount() is allowed and appends the page.
    if (index < 0 || index > pageCount()) {
        throw std::out_of_range("PDF page insertion index out of range");
    }
    const PdfPageState& source = *page.state_;
    source.owner->requireUnlocked();
    // Read before the insertion and written onto the new page afterwards, so the copy shows the
    // source's effective rotation whatever /Rotate the copied keys gave it.
    const int rotation = source.effectiveRotation();
    // A page of this same document shares its objects with the copy instead of being copied.
    if (source.owner == state_) {
        insertSameDocumentCopy(*state_, source.object.get(), index);
    } else {
        insertCopiedPage(*state_, source, index);
    }
    guarded(state_->ctx(), [&](fz_context* c) {
        // The lookup at `index` finds the page that was just inserted.
        pdf_dict_put_int(c, pdf_lookup_page_obj(c, state_->doc(), index), PDF_NAME(Rotate), rotation);
    });
}

void PdfDocument::carryStructure(const PdfDocument& source, const PdfCarryOptions& options)
{
    state_->requireUnlocked();
    source.state_->requireUnlocked();
    // Carrying a document into itself does nothing.
    if (source.state_ == state_)
        return;
    std::unique_ptr<detail::PdfObjectCopier> copier;
    // The copier is moved out of the target. After this call the next page inserted from any
    // source starts a fresh copier, and carrying the same source again finds no pages and can
    // carry document info only.
    if (state_->copier && state_->copier->source() == source.state_) {
        copier = std::move(state_->copier);
    } else if (options.documentInfo) {
        // No page came from this source: only its document-wide information can be taken.
        copier = std::make_unique<detail::PdfObjectCopier>(source.state_, *state_);
    } else {
        // Without copied pages or documentInfo, nothing is carried.
        return;
    }
    // The copier, and with it the source, is let go afterwards: a merge keeps one input open.
    detail::carryAnnotations(*copier);
    if (options.outline)
        detail::carryOutline(*copier, options.outlineGroup);
    if (options.pageLabels)
        detail::carryPageLabels(*copier);
    if (options.documentInfo)
        detail::carryDocumentInfo(*copier);
}

namespace {

// The bytes MuPDF writes, appended straight to a vector: no buffer of its own to copy them from.
void appendToVector(fz_context* ctx, void* state, const void* data, std::size_t size)
{
    // MuPDF calls this from C code, so a std::bad_alloc is turned into a MuPDF exception with
    // fz_throw rather than being left to unwind through MuPDF's frames.
    auto& bytes = *static_cast<std::vector<std::uint8_t>*>(state);
    const auto* from = static_cast<const std::uint8_t*>(data);
    bool appended = false;
    try {
        bytes.insert(bytes.end(), from, from + size);
        appended = true;
    } catch (const std::bad_alloc&) {
    }
    if (!appended)
        fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory while saving");
}

// The output only appends, so the vector's size is the current write position.
std::int64_t vectorSize(fz_context*, void* state)
{
    return static_cast<std::int64_t>(static_cast<std::vector<std::uint8_t>*>(state)->size());
}

} // namespace

std::vector<std::uint8_t> PdfDocument::save() const
{
    state_->requireUnlocked();
    fz_context* ctx = state_->ctx();
    std::vector<std::uint8_t> bytes;
    // Reserving 1 MiB up front saves the first reallocations.
    bytes.reserve(1024 * 1024);
    auto output = mupdf::empty<fz_output>(ctx);
    guarded(ctx, [&](fz_context* c) {
        // MuPDF buffers up to 64 KiB and passes it to appendToVector in chunks. `bytes` must
        // outlive `output`.
        output.reset(fz_new_output(c, 64 * 1024, &bytes, appendToVector, nullptr, nullptr));
        output->tell = vectorSize; // the writer records where each object starts
    });

    pdf_write_options options = pdf_default_write_options;
    options.do_garbage = 1;  // drop objects no page refers to any more
    options.do_compress = 1; // deflate streams written without a filter (new image pages)
    options.do_compress_images = 1;
    options.do_compress_fonts = 1;
    guarded(ctx, [&](fz_context* c) {
        pdf_write_document(c, state_->doc(), output.get(), &options);
        // Closing flushes the bytes still in the output's buffer; without it the end of the file
        // would be missing.
        fz_close_output(c, output.get());
    });
    // The output, which points at `bytes`, is dropped before the vector is returned.
    output.reset();
    return bytes;
}

} // namespace sorvane
