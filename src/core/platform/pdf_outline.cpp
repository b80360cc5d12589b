// Bookmarks of PdfDocument::carryStructure: the source's outline is read with each item's
// destination re-pointed to the copied page, items whose page was not copied are left out (or
// kept without a destination when bookmarks below them stay), and the rest is appended to the
// target's outline, under one titled entry for a merge.

#include "core/platform/pdf_structure.h"

#include <cstddef>
#include <set>
#include <vector>

namespace sorvane::detail {

using mupdf::guarded;

namespace {

// Guards against crafted outlines: deeper or longer than any real document's.
constexpr int maxDepth = 64;
constexpr std::size_t maxItems = 100'000;

struct OutlineItem {
    mupdf::Owned<pdf_obj> title;
    mupdf::Owned<pdf_obj> destination; // an explicit destination in the target, or empty
    mupdf::Owned<pdf_obj> action;      // an action that names no page of the source (a web link...)
    mupdf::Owned<pdf_obj> colour;
    mupdf::Owned<pdf_obj> style;
    bool open = false;
    std::vector<OutlineItem> children;
};

// An item whose handles know the context that drops what they will hold.
OutlineItem emptyItem(fz_context* ctx)
{
    OutlineItem item{mupdf::empty<pdf_obj>(ctx),
                     mupdf::empty<pdf_obj>(ctx),
                     mupdf::empty<pdf_obj>(ctx),
                     mupdf::empty<pdf_obj>(ctx),
                     mupdf::empty<pdf_obj>(ctx),
                     false,
                     {}};
    return item;
}

struct Reading {
    PdfObjectCopier& copier;
    std::set<int> visited;
    std::size_t items = 0;
};

std::vector<OutlineItem> readItems(Reading& reading, pdf_obj* first, int depth)
{
    fz_context* ctx = reading.copier.target().ctx();
    std::vector<OutlineItem> items;
    for (pdf_obj* node = first; node != nullptr && depth < maxDepth && reading.items < maxItems;) {
        int number = 0;
        pdf_obj *title = nullptr, *destination = nullptr, *action = nullptr, *colour = nullptr, *style = nullptr;
        pdf_obj *child = nullptr, *next = nullptr;
        int count = 0;
        guarded(ctx, [&](fz_context* c) {
            number = pdf_is_indirect(c, node) ? pdf_to_num(c, node) : 0;
            if (!pdf_is_dict(c, node))
                return;
            title = pdf_dict_get(c, node, PDF_NAME(Title));
            destination = pdf_dict_get(c, node, PDF_NAME(Dest));
            action = pdf_dict_get(c, node, PDF_NAME(A));
            if (destination == nullptr && pdf_name_eq(c, pdf_dict_get(c, action, PDF_NAME(S)), PDF_NAME(GoTo))) {
                destination = pdf_dict_get(c, action, PDF_NAME(D));
                action = nullptr;
            }
            colour = pdf_dict_get(c, node, PDF_NAME(C));
            style = pdf_dict_get(c, node, PDF_NAME(F));
            count = pdf_dict_get_int(c, node, PDF_NAME(Count));
            child = pdf_dict_get(c, node, PDF_NAME(First));
            next = pdf_dict_get(c, node, PDF_NAME(Next));
        });
        if (number <= 0 || !reading.visited.insert(number).second)
            break; // a cycle, or an item that is no object of its own
        ++reading.items;
        OutlineItem item = emptyItem(ctx);
        item.children = readItems(reading, child, depth + 1);
        if (destination != nullptr)
            item.destination = copiedDestination(reading.copier, destination);
        else if (action != nullptr)
            item.action = reading.copier.copy(action);
        // Kept when it still leads somewhere, or heads bookmarks that stay; an item that pointed at
        // a page that was not copied, with nothing left below it, goes.
        const bool leadsSomewhere = item.destination || item.action;
        const bool plainHeading = destination == nullptr && action == nullptr && child == nullptr;
        if (leadsSomewhere || !item.children.empty() || plainHeading) {
            item.title = reading.copier.copy(title);
            item.colour = reading.copier.copy(colour);
            item.style = reading.copier.copy(style);
            item.open = count > 0;
            items.push_back(std::move(item));
        }
        node = next;
    }
    return items;
}

// The items that show below an item when it is open (or would show, when it is closed).
int visibleBelow(const OutlineItem& item)
{
    int visible = 0;
    for (const OutlineItem& child : item.children)
        visible += 1 + (child.open ? visibleBelow(child) : 0);
    return visible;
}

struct Written {
    int first = 0;
    int last = 0;
    int visible = 0; // items of this level, and below the open ones
};

// Writes one level of items under `parent` (an object number of the target).
Written writeItems(PdfDocumentState& target, const std::vector<OutlineItem>& items, int parent)
{
    fz_context* ctx = target.ctx();
    pdf_document* doc = target.doc();
    std::vector<int> numbers(items.size());
    for (int& number : numbers)
        guarded(ctx, [&](fz_context* c) { number = pdf_create_object(c, doc); });
    Written level;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const OutlineItem& item = items[i];
        const Written children = writeItems(target, item.children, numbers[i]);
        auto dict = mupdf::empty<pdf_obj>(ctx);
        guarded(ctx, [&](fz_context* c) { dict.reset(pdf_new_dict(c, doc, 10)); });
        guarded(ctx, [&](fz_context* c) {
            pdf_obj* d = dict.get();
            if (item.title)
                pdf_dict_put(c, d, PDF_NAME(Title), item.title.get());
            else
                pdf_dict_put_text_string(c, d, PDF_NAME(Title), "");
            pdf_dict_put_drop(c, d, PDF_NAME(Parent), pdf_new_indirect(c, doc, parent, 0));
            if (i > 0)
                pdf_dict_put_drop(c, d, PDF_NAME(Prev), pdf_new_indirect(c, doc, numbers[i - 1], 0));
            if (i + 1 < items.size())
                pdf_dict_put_drop(c, d, PDF_NAME(Next), pdf_new_indirect(c, doc, numbers[i + 1], 0));
            if (children.first != 0) {
                pdf_dict_put_drop(c, d, PDF_NAME(First), pdf_new_indirect(c, doc, children.first, 0));
                pdf_dict_put_drop(c, d, PDF_NAME(Last), pdf_new_indirect(c, doc, children.last, 0));
                pdf_dict_put_int(c, d, PDF_NAME(Count), item.open ? children.visible : -visibleBelow(item));
            }
            if (item.destination)
                pdf_dict_put(c, d, PDF_NAME(Dest), item.destination.get());
            else if (item.action)
                pdf_dict_put(c, d, PDF_NAME(A), item.action.get());
            if (item.colour)
                pdf_dict_put(c, d, PDF_NAME(C), item.colour.get());
            if (item.style)
                pdf_dict_put(c, d, PDF_NAME(F), item.style.get());
            pdf_update_object(c, doc, numbers[i], d);
        });
        level.visible += 1 + (item.open ? children.visible : 0);
    }
    if (!numbers.empty()) {
        level.first = numbers.front();
        level.last = numbers.back();
    }
    return level;
}

} // namespace

void carryOutline(PdfObjectCopier& copier, const std::optional<std::string>& group)
{
    PdfDocumentState& target = copier.target();
    fz_context* ctx = target.ctx();
    pdf_document* doc = target.doc();
    pdf_obj* first = nullptr;
    bool showOutline = false;
    guarded(ctx, [&](fz_context* c) {
        pdf_obj* root = pdf_dict_get(c, pdf_trailer(c, copier.source()->doc()), PDF_NAME(Root));
        first = pdf_dict_getp(c, root, "Outlines/First");
        showOutline = pdf_name_eq(c, pdf_dict_get(c, root, PDF_NAME(PageMode)), PDF_NAME(UseOutlines));
    });
    Reading reading{copier, {}, 0};
    std::vector<OutlineItem> items = readItems(reading, first, 0);
    if (items.empty())
        return;
    if (group) {
        // One entry for the source, closed, leading to its first page, its bookmarks below.
        OutlineItem entry = emptyItem(ctx);
        guarded(ctx, [&](fz_context* c) { entry.title.reset(pdf_new_text_string(c, group->c_str())); });
        if (!copier.pages.empty()) {
            guarded(ctx, [&](fz_context* c) { entry.destination.reset(pdf_new_array(c, doc, 2)); });
            guarded(ctx, [&](fz_context* c) {
                pdf_array_push_drop(c, entry.destination.get(),
                                    pdf_new_indirect(c, doc, copier.pages.front().second, 0));
                pdf_array_push(c, entry.destination.get(), PDF_NAME(Fit));
            });
        }
        entry.children = std::move(items);
        items.clear();
        items.push_back(std::move(entry));
    }

    // Appended after the target's own items, if it has any.
    pdf_obj* outlines = nullptr;
    int outlinesNumber = 0;
    int previousLast = 0;
    int previousCount = 0;
    guarded(ctx, [&](fz_context* c) {
        pdf_obj* root = pdf_dict_get(c, pdf_trailer(c, doc), PDF_NAME(Root));
        outlines = pdf_dict_get(c, root, PDF_NAME(Outlines));
        if (!pdf_is_indirect(c, outlines) || !pdf_is_dict(c, outlines)) {
            pdf_obj* fresh = pdf_add_new_dict(c, doc, 4);
            pdf_dict_put(c, fresh, PDF_NAME(Type), PDF_NAME(Outlines));
            pdf_dict_put_drop(c, root, PDF_NAME(Outlines), fresh);
            outlines = pdf_dict_get(c, root, PDF_NAME(Outlines));
        }
        outlinesNumber = pdf_to_num(c, outlines);
        previousLast = pdf_to_num(c, pdf_dict_get(c, outlines, PDF_NAME(Last)));
        previousCount = pdf_dict_get_int(c, outlines, PDF_NAME(Count));
        if (showOutline)
            pdf_dict_put(c, root, PDF_NAME(PageMode), PDF_NAME(UseOutlines));
    });
    const Written written = writeItems(target, items, outlinesNumber);
    if (previousLast > 0) {
        auto last = mupdf::empty<pdf_obj>(ctx);
        auto appended = mupdf::empty<pdf_obj>(ctx);
        guarded(ctx, [&](fz_context* c) { last.reset(pdf_load_object(c, doc, previousLast)); });
        guarded(ctx, [&](fz_context* c) { appended.reset(pdf_load_object(c, doc, written.first)); });
        guarded(ctx, [&](fz_context* c) {
            pdf_dict_put_drop(c, last.get(), PDF_NAME(Next), pdf_new_indirect(c, doc, written.first, 0));
            pdf_dict_put_drop(c, appended.get(), PDF_NAME(Prev), pdf_new_indirect(c, doc, previousLast, 0));
        });
    } else {
        guarded(ctx, [&](fz_context* c) {
            pdf_dict_put_drop(c, outlines, PDF_NAME(First), pdf_new_indirect(c, doc, written.first, 0));
        });
    }
    guarded(ctx, [&](fz_context* c) {
        pdf_dict_put_drop(c, outlines, PDF_NAME(Last), pdf_new_indirect(c, doc, written.last, 0));
        pdf_dict_put_int(c, outlines, PDF_NAME(Count), previousCount + written.visible);
    });
}

} // namespace sorvane::detail
