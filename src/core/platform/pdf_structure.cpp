// Destinations, page labels and document info of PdfDocument::carryStructure; annotations and
// forms are in pdf_annotations.cpp, bookmarks in pdf_outline.cpp.

#include "core/platform/pdf_structure.h"

#include "core/platform/platform_error.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sorvane::detail {

using mupdf::guarded;

namespace {

// The explicit destination that a destination means, borrowed from the source; null when none.
// Called inside guarded().
pdf_obj* explicitDestination(fz_context* c, pdf_document* doc, pdf_obj* destination)
{
    // A name or string names a destination, which pdf_lookup_dest resolves in the source document.
    if (pdf_is_name(c, destination) || pdf_is_string(c, destination))
        destination = pdf_lookup_dest(c, doc, destination);
    // Named destinations are often stored as a dictionary holding the array under D.
    if (pdf_is_dict(c, destination))
        destination = pdf_dict_get(c, destination, PDF_NAME(D));
    // Only a non-empty array is usable, since its first item is the page and the rest describes
    // the view.
    return pdf_is_array(c, destination) && pdf_array_len(c, destination) > 0 ? destination : nullptr;
}

} // namespace

// Returns the destination rewritten for the target, with its page pointing at that page's copy.
// The result is empty when the destination does not resolve to an array or its page was not
// copied, so a link or bookmark to a page left out of a merge gets no destination.
mupdf::Owned<pdf_obj> copiedDestination(PdfObjectCopier& copier, pdf_obj* destination)
{
    PdfDocumentState& target = copier.target();
    fz_context* ctx = target.ctx();
    pdf_document* source = copier.source()->doc();
    pdf_obj* explicitOne = nullptr;
    int length = 0;
    int pageNumber = 0;
    // Stays -1 unless the page item is an integer; the object number path is then used instead.
    int pageIndex = -1;
    guarded(ctx, [&](fz_context* c) {
        explicitOne = explicitDestination(c, source, destination);
        if (explicitOne == nullptr)
            return;
        length = pdf_array_len(c, explicitOne);
        pdf_obj* page = pdf_array_get(c, explicitOne, 0);
        // A reference gives the source page's object number, which copier.copyOf maps directly.
        if (pdf_is_indirect(c, page))
            pageNumber = pdf_to_num(c, page);
        else if (pdf_is_int(c, page))
            pageIndex = pdf_to_int(c, page);
    });
    auto result = mupdf::empty<pdf_obj>(ctx);
    if (pageIndex >= 0) {
        // Some writers give the page as its index, as remote destinations do.
        try {
            guarded(ctx, [&](fz_context* c) {
                if (pageIndex < pdf_count_pages(c, source))
                    pageNumber = pdf_to_num(c, pdf_lookup_page_obj(c, source, pageIndex));
            });
        } catch (const PlatformError&) {
            // A failed index lookup only drops this destination, not the whole carry.
            return result;
        }
    }
    // pageNumber is still 0 here when the page item was neither a reference nor an index within
    // the page count.
    const int copiedPage = copier.copyOf(pageNumber);
    if (explicitOne == nullptr || copiedPage <= 0)
        return result;
    guarded(ctx, [&](fz_context* c) {
        result.reset(pdf_new_array(c, target.doc(), length));
        // The page must be a reference to the copy's object number in the target, because the
        // source's number would name an unrelated object there.
        pdf_array_push_drop(c, result.get(), pdf_new_indirect(c, target.doc(), copiedPage, 0));
    });
    // The remaining items (fit name, coordinates) are copied in order. An item that copies to
    // nothing becomes null so later positions keep their meaning, as in [page /XYZ null 700 0].
    for (int i = 1; i < length; ++i) {
        pdf_obj* item = nullptr;
        guarded(ctx, [&](fz_context* c) { item = pdf_array_get(c, explicitOne, i); });
        const mupdf::Owned<pdf_obj> copy = copier.copy(item);
        guarded(ctx, [&](fz_context* c) { pdf_array_push(c, result.get(), copy ? copy.get() : PDF_NULL); });
    }
    return result;
}

namespace {

// One page's label: the numbering style (a name: D, R, r, A or a; none for no number), the prefix
// as stored (a PDF text string's bytes) and the number.
struct PageLabel {
    std::string style;
    std::string prefix;
    // The number this page shows, not the range's start.
    int number = 1;
};

// The number tree's entries, keyed by zero-based page index, in key order.
void collectNumberTree(fz_context* ctx, pdf_obj* node, std::vector<std::pair<int, pdf_obj*>>& entries, int depth,
                       std::set<int>& visited)
{
    int count = 0;
    int kidCount = 0;
    int number = 0;
    guarded(ctx, [&](fz_context* c) {
        number = pdf_to_num(c, node);
        count = pdf_array_len(c, pdf_dict_get(c, node, PDF_NAME(Nums)));
        kidCount = pdf_array_len(c, pdf_dict_get(c, node, PDF_NAME(Kids)));
    });
    // The depth limit and the set of visited object numbers stop Kids cycles. Direct dictionaries
    // have number 0, so only the depth limit bounds them.
    if (depth > 32 || (number > 0 && !visited.insert(number).second))
        return;
    // i + 1 < count skips a trailing key that has no value.
    for (int i = 0; i + 1 < count; i += 2) {
        int key = 0;
        pdf_obj* value = nullptr;
        guarded(ctx, [&](fz_context* c) {
            pdf_obj* nums = pdf_dict_get(c, node, PDF_NAME(Nums));
            key = pdf_to_int(c, pdf_array_get(c, nums, i));
            value = pdf_array_get(c, nums, i + 1);
        });
        entries.emplace_back(key, value);
    }
    for (int i = 0; i < kidCount; ++i) {
        pdf_obj* kid = nullptr;
        guarded(ctx, [&](fz_context* c) { kid = pdf_array_get(c, pdf_dict_get(c, node, PDF_NAME(Kids)), i); });
        collectNumberTree(ctx, kid, entries, depth + 1, visited);
    }
}

// The zero-based index of every page of a document, by the page's object number.
std::map<int, int> pageIndexes(fz_context* ctx, pdf_document* doc)
{
    int count = 0;
    guarded(ctx, [&](fz_context* c) { count = pdf_count_pages(c, doc); });
    // Keyed by object number, because copier.pages pairs source and target pages by object number.
    std::map<int, int> indexes;
    for (int i = 0; i < count; ++i) {
        int number = 0;
        guarded(ctx, [&](fz_context* c) { number = pdf_to_num(c, pdf_lookup_page_obj(c, doc, i)); });
        indexes.emplace(number, i);
    }
    return indexes;
}

PageLabel labelOf(fz_context* ctx, const std::vector<std::pair<int, pdf_obj*>>& ranges, int index)
{
    PageLabel label;
    // The ranges are sorted by start, so searching from the end finds the last range starting at
    // or before index.
    const auto range = std::find_if(ranges.rbegin(), ranges.rend(), [&](const auto& r) { return r.first <= index; });
    if (range == ranges.rend()) {
        label.style = "D"; // pages before the first range are numbered plainly
        label.number = index + 1;
        return label;
    }
    const char* style = nullptr;
    const char* prefix = nullptr;
    std::size_t prefixLength = 0;
    int start = 1;
    guarded(ctx, [&](fz_context* c) {
        pdf_obj* dict = range->second;
        if (pdf_is_name(c, pdf_dict_get(c, dict, PDF_NAME(S))))
            style = pdf_to_name(c, pdf_dict_get(c, dict, PDF_NAME(S)));
        prefix = pdf_to_string(c, pdf_dict_get(c, dict, PDF_NAME(P)), &prefixLength);
        if (pdf_is_int(c, pdf_dict_gets(c, dict, "St")))
            start = pdf_to_int(c, pdf_dict_gets(c, dict, "St"));
    });
    label.style = style != nullptr ? style : "";
    label.prefix.assign(prefix != nullptr ? prefix : "", prefixLength);
    // Start values below 1 count as 1. For a range at page 4 with St 3, page 6 gets 3 + (6 - 4) =
    // 5.
    label.number = std::max(1, start) + (index - range->first);
    return label;
}

} // namespace

void carryPageLabels(PdfObjectCopier& copier)
{
    PdfDocumentState& target = copier.target();
    fz_context* ctx = target.ctx();
    pdf_document* source = copier.source()->doc();
    pdf_obj* tree = nullptr;
    guarded(ctx, [&](fz_context* c) {
        tree = pdf_dict_getp(c, pdf_trailer(c, source), "Root/PageLabels");
        if (!pdf_is_dict(c, tree))
            tree = nullptr;
    });
    // With no source labels or no copied pages, the target's labels are left untouched.
    if (tree == nullptr || copier.pages.empty())
        return;
    std::vector<std::pair<int, pdf_obj*>> ranges;
    std::set<int> visited;
    collectNumberTree(ctx, tree, ranges, 0, visited);
    // stable_sort puts keys in order even when the tree does not store them that way. Duplicate
    // keys keep traversal order, so labelOf uses the last one.
    std::stable_sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // Each copied page's label, in the order of the target's pages.
    const std::map<int, int> sourceIndexes = pageIndexes(ctx, source);
    const std::map<int, int> targetIndexes = pageIndexes(ctx, target.doc());
    std::vector<std::pair<int, PageLabel>> labels;
    // from and to are the source page's and its copy's object numbers. Pages missing from either
    // page tree get no label.
    for (const auto& [from, to] : copier.pages) {
        const auto sourceIndex = sourceIndexes.find(from);
        const auto targetIndex = targetIndexes.find(to);
        if (sourceIndex != sourceIndexes.end() && targetIndex != targetIndexes.end())
            labels.emplace_back(targetIndex->second, labelOf(ctx, ranges, sourceIndex->second));
    }
    // The number tree needs ascending keys, and the run merging below needs pages in target order.
    std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    auto nums = mupdf::empty<pdf_obj>(ctx);
    guarded(ctx, [&](fz_context* c) { nums.reset(pdf_new_array(c, target.doc(), 8)); });
    const PageLabel* previous = nullptr;
    for (const auto& labelled : labels) {
        // Named references, not structured bindings: clang 14 does not let lambdas capture those.
        const int index = labelled.first;
        const PageLabel& label = labelled.second;
        // A page continues the previous range when its label is the next one in that range.
        const bool continues = previous != nullptr && previous->style == label.style &&
                               previous->prefix == label.prefix &&
                               (label.style.empty() || label.number == previous->number + 1);
        // This points into labels, which is not resized inside the loop.
        previous = &label;
        if (continues)
            continue;
        guarded(ctx, [&](fz_context* c) {
            pdf_array_push_int(c, nums.get(), index);
            pdf_obj* entry = pdf_array_push_dict(c, nums.get(), 3);
            if (!label.style.empty())
                pdf_dict_put_name(c, entry, PDF_NAME(S), label.style.c_str());
            if (!label.prefix.empty())
                pdf_dict_put_drop(c, entry, PDF_NAME(P), pdf_new_string(c, label.prefix.data(), label.prefix.size()));
            // St is written only when it differs from 1, the default start.
            if (label.number != 1)
                pdf_dict_puts_drop(c, entry, "St", pdf_new_int(c, label.number));
        });
    }
    guarded(ctx, [&](fz_context* c) {
        pdf_obj* root = pdf_dict_get(c, pdf_trailer(c, target.doc()), PDF_NAME(Root));
        pdf_obj* labelTree = pdf_new_dict(c, target.doc(), 1);
        // The new tree replaces whatever PageLabels the target's catalog held. Only the copied
        // pages' labels are written.
        pdf_dict_puts_drop(c, root, "PageLabels", labelTree);
        pdf_dict_put(c, labelTree, PDF_NAME(Nums), nums.get());
    });
}

void carryDocumentInfo(PdfObjectCopier& copier)
{
    PdfDocumentState& target = copier.target();
    fz_context* ctx = target.ctx();
    pdf_document* source = copier.source()->doc();
    pdf_obj* info = nullptr;
    pdf_obj* metadata = nullptr;
    pdf_obj* language = nullptr;
    guarded(ctx, [&](fz_context* c) {
        pdf_obj* trailer = pdf_trailer(c, source);
        info = pdf_dict_get(c, trailer, PDF_NAME(Info));
        if (!pdf_is_dict(c, info))
            info = nullptr;
        // Only metadata held as an indirect stream is taken.
        metadata = pdf_dict_getp(c, trailer, "Root/Metadata");
        if (!pdf_is_indirect(c, metadata) || !pdf_is_stream(c, metadata))
            metadata = nullptr;
        language = pdf_dict_getp(c, trailer, "Root/Lang");
    });
    mupdf::Owned<pdf_obj> infoCopy = copier.copy(info);
    if (infoCopy) {
        // The trailer's Info entry must refer to an indirect object, so a direct copy is added to
        // the target as an object of its own and referred to instead.
        guarded(ctx, [&](fz_context* c) {
            // The document info is an indirect object of its own.
            if (!pdf_is_indirect(c, infoCopy.get()))
                infoCopy.reset(pdf_add_object_drop(c, target.doc(), pdf_keep_obj(c, infoCopy.get())));
        });
        guarded(ctx,
                [&](fz_context* c) { pdf_dict_put(c, pdf_trailer(c, target.doc()), PDF_NAME(Info), infoCopy.get()); });
    }
    const mupdf::Owned<pdf_obj> metadataCopy = copier.copy(metadata);
    const mupdf::Owned<pdf_obj> languageCopy = copier.copy(language);
    // Metadata and Lang are set in the target's catalog only when present and copied, so existing
    // values otherwise stay.
    guarded(ctx, [&](fz_context* c) {
        pdf_obj* root = pdf_dict_get(c, pdf_trailer(c, target.doc()), PDF_NAME(Root));
        if (metadataCopy)
            pdf_dict_put(c, root, PDF_NAME(Metadata), metadataCopy.get());
        if (languageCopy)
            pdf_dict_put(c, root, PDF_NAME(Lang), languageCopy.get());
    });
}

} // namespace sorvane::detail
