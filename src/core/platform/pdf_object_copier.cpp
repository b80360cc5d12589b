/*
 * Copies PDF objects from a source document into a target document on demand, following indirect
 * references and keeping one copy per source object. copies_ holds, for each source object number,
 * 0 while it is not yet copied, -1 when it must never be copied, or the number of its copy in the
 * target. The constructor marks the pages, their parent chains, the catalog, the outline root and
 * the form dictionary as -1. Callers can then record their own correspondences with map() and
 * limit field kids with filterKids() before calling copy(). Because references to -1 objects come
 * out empty, a copied value cannot pull the whole source document in through a /Parent or /P link.
 */
#include "core/platform/pdf_object_copier.h"

#include "core/platform/pdf_state.h"

namespace sorvane::detail {

using mupdf::guarded;

namespace {

// Deeper nesting than any real document has: a cut-off against crafted reference chains.
constexpr int maxDepth = 2000;
// Steps up a page's /Parent chain; real page trees are a few levels deep.
constexpr int maxTreeDepth = 64;

} // namespace

PdfObjectCopier::PdfObjectCopier(std::shared_ptr<PdfDocumentState> source, PdfDocumentState& target)
    : source_(std::move(source)), target_(target)
{
    // Every MuPDF call here, including those reading the source document, runs in the target's
    // context, so both documents must be free for the calling thread.
    fz_context* ctx = target_.ctx();
    pdf_document* doc = source_->doc();
    int length = 0;
    int pageCount = 0;
    guarded(ctx, [&](fz_context* c) {
        length = pdf_xref_len(c, doc);
        pageCount = pdf_count_pages(c, doc);
    });
    // Sized to the source's cross-reference length, so any object number of the source has a slot.
    // A negative length gives an empty table, which makes every reference copy as empty.
    copies_.assign(static_cast<std::size_t>(length > 0 ? length : 0), 0);
    for (int i = 0; i < pageCount; ++i) {
        pdf_obj* node = nullptr;
        guarded(ctx, [&](fz_context* c) { node = pdf_lookup_page_obj(c, doc, i); });
        // Each page's ancestors up to the root are blocked as well. The step limit stops a /Parent
        // cycle from looping forever.
        for (int step = 0; node != nullptr && step < maxTreeDepth; ++step) {
            markNotCopied(node);
            guarded(ctx, [&](fz_context* c) { node = pdf_dict_get(c, node, PDF_NAME(Parent)); });
        }
    }
    pdf_obj* root = nullptr;
    pdf_obj* outlines = nullptr;
    pdf_obj* form = nullptr;
    guarded(ctx, [&](fz_context* c) {
        root = pdf_dict_get(c, pdf_trailer(c, doc), PDF_NAME(Root));
        outlines = pdf_dict_get(c, root, PDF_NAME(Outlines));
        form = pdf_dict_get(c, root, PDF_NAME(AcroForm));
    });
    for (pdf_obj* reference : {root, outlines, form})
        markNotCopied(reference);
}

// Blocks only an object that has no entry yet (0), so a target number that is already recorded is
// never overwritten. Direct objects and numbers outside the table are ignored.
void PdfObjectCopier::markNotCopied(pdf_obj* reference)
{
    int number = 0;
    guarded(target_.ctx(),
            [&](fz_context* c) { number = pdf_is_indirect(c, reference) ? pdf_to_num(c, reference) : 0; });
    if (number > 0 && static_cast<std::size_t>(number) < copies_.size() &&
        copies_[static_cast<std::size_t>(number)] == 0)
        copies_[static_cast<std::size_t>(number)] = -1;
}

// Unlike markNotCopied, this overwrites any entry, -1 included. For example, mapping a blocked
// source page to its copied page makes references to that page resolve to the copy.
void PdfObjectCopier::map(int sourceNumber, int targetNumber)
{
    if (sourceNumber > 0 && static_cast<std::size_t>(sourceNumber) < copies_.size())
        copies_[static_cast<std::size_t>(sourceNumber)] = targetNumber;
}

int PdfObjectCopier::copyOf(int sourceNumber) const
{
    // Object 0 and numbers past the cross-reference length count as blocked, so references to them
    // are dropped.
    if (sourceNumber <= 0 || static_cast<std::size_t>(sourceNumber) >= copies_.size())
        return -1;
    return copies_[static_cast<std::size_t>(sourceNumber)];
}

// fieldNodes are source object numbers of field dictionaries; keep is the set of kid object
// numbers allowed to follow them. Both are replaced, not merged, on each call.
void PdfObjectCopier::filterKids(std::set<int> fieldNodes, std::set<int> keep)
{
    fieldNodes_ = std::move(fieldNodes);
    keptKids_ = std::move(keep);
}

mupdf::Owned<pdf_obj> PdfObjectCopier::copy(pdf_obj* object)
{
    return copyValue(object, 0, 0);
}

mupdf::Owned<pdf_obj> PdfObjectCopier::copyReference(pdf_obj* reference, int number, int depth)
{
    fz_context* ctx = target_.ctx();
    pdf_document* target = target_.doc();
    auto result = mupdf::empty<pdf_obj>(ctx);
    const int known = copyOf(number);
    // Blocked objects give an empty result, which an enclosing array turns into null and an
    // enclosing dictionary omits.
    if (known < 0)
        return result;
    if (known > 0) {
        guarded(ctx, [&](fz_context* c) { result.reset(pdf_new_indirect(c, target, known, 0)); });
        return result;
    }
    // Numbered before its value is copied, so that a cycle back to it finds the copy.
    int copied = 0;
    guarded(ctx, [&](fz_context* c) { copied = pdf_create_object(c, target); });
    // For example, if source object 12 becomes target object 40, later references to 12 from other
    // pages yield 40 0 R, so a shared resource is copied once.
    copies_[static_cast<std::size_t>(number)] = copied;
    pdf_obj* value = nullptr;
    int stream = 0;
    guarded(ctx, [&](fz_context* c) {
        value = pdf_resolve_indirect(c, reference);
        stream = pdf_is_stream(c, reference);
    });
    // The object's own number becomes the owner, which is the only way a dictionary is checked
    // against fieldNodes_.
    const mupdf::Owned<pdf_obj> copiedValue = copyValue(value, number, depth + 1);
    guarded(ctx,
            [&](fz_context* c) { pdf_update_object(c, target, copied, copiedValue ? copiedValue.get() : PDF_NULL); });
    guarded(ctx, [&](fz_context* c) { result.reset(pdf_new_indirect(c, target, copied, 0)); });
    if (stream != 0) {
        // The stream's bytes as stored (still compressed), under the copied dictionary's filters.
        auto bytes = mupdf::empty<fz_buffer>(ctx);
        guarded(ctx, [&](fz_context* c) { bytes.reset(pdf_load_raw_stream_number(c, source_->doc(), number)); });
        guarded(ctx, [&](fz_context* c) { pdf_update_stream(c, target, result.get(), bytes.get(), 1); });
    }
    return result;
}

mupdf::Owned<pdf_obj> PdfObjectCopier::copyValue(pdf_obj* value, int owner, int depth)
{
    fz_context* ctx = target_.ctx();
    pdf_document* target = target_.doc();
    auto result = mupdf::empty<pdf_obj>(ctx);
    // The depth limit ends a copy whose nesting exceeds maxDepth by returning empty instead of
    // overflowing the stack.
    if (value == nullptr || depth > maxDepth)
        return result;
    enum class Kind { reference, dictionary, array, null, other } kind = Kind::other;
    int number = 0;
    int length = 0;
    guarded(ctx, [&](fz_context* c) {
        if (pdf_is_indirect(c, value)) {
            kind = Kind::reference;
            number = pdf_to_num(c, value);
        } else if (pdf_is_dict(c, value)) {
            kind = Kind::dictionary;
            length = pdf_dict_len(c, value);
        } else if (pdf_is_array(c, value)) {
            kind = Kind::array;
            length = pdf_array_len(c, value);
        } else if (pdf_is_null(c, value)) {
            kind = Kind::null;
        }
    });
    switch (kind) {
    case Kind::null:
        return result;
    case Kind::other: // numbers, names, strings and booleans belong to no document
        // Such values are shared with the source by taking a reference, not duplicated.
        result.reset(pdf_keep_obj(ctx, value));
        return result;
    case Kind::reference:
        return copyReference(value, number, depth);
    case Kind::array: {
        guarded(ctx, [&](fz_context* c) { result.reset(pdf_new_array(c, target, length)); });
        for (int i = 0; i < length; ++i) {
            pdf_obj* item = nullptr;
            guarded(ctx, [&](fz_context* c) { item = pdf_array_get(c, value, i); });
            const mupdf::Owned<pdf_obj> copied = copyValue(item, 0, depth + 1);
            // Null is pushed for an empty copy, so that the array keeps its length and the
            // positions of its items.
            guarded(ctx, [&](fz_context* c) { pdf_array_push(c, result.get(), copied ? copied.get() : PDF_NULL); });
        }
        return result;
    }
    case Kind::dictionary:
        break;
    }
    // Only the value held directly by an indirect field object qualifies, because nested values
    // are copied with owner 0.
    const bool fieldNode = owner > 0 && fieldNodes_.count(owner) != 0;
    guarded(ctx, [&](fz_context* c) { result.reset(pdf_new_dict(c, target, length)); });
    for (int i = 0; i < length; ++i) {
        pdf_obj* key = nullptr;
        pdf_obj* item = nullptr;
        bool kids = false;
        guarded(ctx, [&](fz_context* c) {
            key = pdf_dict_get_key(c, value, i);
            item = pdf_dict_get_val(c, value, i);
            kids = pdf_name_eq(c, key, PDF_NAME(Kids));
        });
        if (fieldNode && kids) {
            // A field's kids on pages that were not copied stay behind.
            int count = 0;
            guarded(ctx, [&](fz_context* c) { count = pdf_array_len(c, item); });
            auto kept = mupdf::empty<pdf_obj>(ctx);
            guarded(ctx, [&](fz_context* c) { kept.reset(pdf_new_array(c, target, count)); });
            for (int k = 0; k < count; ++k) {
                pdf_obj* kid = nullptr;
                int kidNumber = 0;
                guarded(ctx, [&](fz_context* c) {
                    kid = pdf_array_get(c, item, k);
                    kidNumber = pdf_to_num(c, kid);
                });
                // A kid given as a direct object has number 0. It is skipped unless 0 is in
                // keptKids_.
                if (keptKids_.count(kidNumber) == 0)
                    continue;
                const mupdf::Owned<pdf_obj> copied = copyValue(kid, 0, depth + 1);
                if (copied)
                    guarded(ctx, [&](fz_context* c) { pdf_array_push(c, kept.get(), copied.get()); });
            }
            guarded(ctx, [&](fz_context* c) { pdf_dict_put(c, result.get(), key, kept.get()); });
            continue;
        }
        const mupdf::Owned<pdf_obj> copied = copyValue(item, 0, depth + 1);
        // Entries whose copy is empty, such as a null value or a link to a blocked object, are
        // left out of the copied dictionary.
        if (copied)
            guarded(ctx, [&](fz_context* c) { pdf_dict_put(c, result.get(), key, copied.get()); });
    }
    return result;
}

} // namespace sorvane::detail
