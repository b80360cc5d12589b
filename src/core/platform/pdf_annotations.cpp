// Annotations and form fields of PdfDocument::carryStructure: every annotation of the copied pages
// is copied once; links are re-pointed to the copied pages or left out when their page was not
// copied; widgets bring their fields, trimmed to the widgets that were copied, and the form's
// defaults.

#include "core/platform/pdf_structure.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace sorvane::detail {

using mupdf::guarded;

namespace {

// Steps up a field's /Parent chain and nodes of a field tree: more than any real form has.
constexpr int maxFieldDepth = 64;
constexpr std::size_t maxFieldNodes = 100'000;

struct SourceForm {
    std::set<int> nodes;         // every node of the form's field tree
    std::vector<int> fieldOrder; // the top-level fields, in the form's order
};

void collectFieldNodes(fz_context* ctx, pdf_obj* fields, int depth, SourceForm& form)
{
    int count = 0;
    guarded(ctx, [&](fz_context* c) { count = pdf_array_len(c, fields); });
    for (int i = 0; i < count && form.nodes.size() < maxFieldNodes; ++i) {
        pdf_obj* node = nullptr;
        int number = 0;
        guarded(ctx, [&](fz_context* c) {
            node = pdf_array_get(c, fields, i);
            number = pdf_is_indirect(c, node) ? pdf_to_num(c, node) : 0;
        });
        if (number <= 0 || !form.nodes.insert(number).second)
            continue;
        if (depth == 0)
            form.fieldOrder.push_back(number);
        pdf_obj* kids = nullptr;
        guarded(ctx, [&](fz_context* c) { kids = pdf_dict_get(c, node, PDF_NAME(Kids)); });
        if (kids != nullptr && depth < maxFieldDepth)
            collectFieldNodes(ctx, kids, depth + 1, form);
    }
}

SourceForm sourceForm(fz_context* ctx, pdf_document* source)
{
    SourceForm form;
    pdf_obj* fields = nullptr;
    guarded(ctx, [&](fz_context* c) { fields = pdf_dict_getp(c, pdf_trailer(c, source), "Root/AcroForm/Fields"); });
    if (fields != nullptr)
        collectFieldNodes(ctx, fields, 0, form);
    return form;
}

// The annotations of a source page (borrowed) and their number.
pdf_obj* annotationsOf(fz_context* ctx, pdf_document* source, int page, int& count)
{
    pdf_obj* annotations = nullptr;
    auto pageObject = mupdf::empty<pdf_obj>(ctx);
    guarded(ctx, [&](fz_context* c) { pageObject.reset(pdf_load_object(c, source, page)); });
    guarded(ctx, [&](fz_context* c) {
        annotations = pdf_dict_get(c, pageObject.get(), PDF_NAME(Annots));
        count = pdf_array_len(c, annotations);
    });
    return annotations;
}

// The widgets of the copied pages and every field above them: the field nodes that are copied.
std::set<int> fieldsToCopy(fz_context* ctx, const PdfObjectCopier& copier)
{
    std::set<int> needed;
    pdf_document* source = copier.source()->doc();
    for (const auto& page : copier.pages) {
        int count = 0;
        pdf_obj* annotations = annotationsOf(ctx, source, page.first, count);
        for (int i = 0; i < count; ++i) {
            pdf_obj* node = nullptr;
            bool widget = false;
            guarded(ctx, [&](fz_context* c) {
                node = pdf_array_get(c, annotations, i);
                widget = pdf_name_eq(c, pdf_dict_get(c, node, PDF_NAME(Subtype)), PDF_NAME(Widget));
            });
            for (int depth = 0; widget && node != nullptr && depth < maxFieldDepth; ++depth) {
                int number = 0;
                guarded(ctx, [&](fz_context* c) { number = pdf_is_indirect(c, node) ? pdf_to_num(c, node) : 0; });
                if (number <= 0 || !needed.insert(number).second)
                    break;
                guarded(ctx, [&](fz_context* c) { node = pdf_dict_get(c, node, PDF_NAME(Parent)); });
            }
        }
    }
    return needed;
}

// Copies one annotation for the page `targetPage`; empty when it is left out (a link whose page was
// not copied).
mupdf::Owned<pdf_obj> copyAnnotation(PdfObjectCopier& copier, pdf_obj* annotation, int targetPage)
{
    PdfDocumentState& target = copier.target();
    fz_context* ctx = target.ctx();
    bool dictionary = false;
    bool link = false;
    pdf_obj* destination = nullptr;
    guarded(ctx, [&](fz_context* c) {
        dictionary = pdf_is_dict(c, annotation);
        if (!dictionary)
            return;
        link = pdf_name_eq(c, pdf_dict_get(c, annotation, PDF_NAME(Subtype)), PDF_NAME(Link));
        destination = pdf_dict_get(c, annotation, PDF_NAME(Dest));
        pdf_obj* action = pdf_dict_get(c, annotation, PDF_NAME(A));
        if (destination == nullptr && pdf_name_eq(c, pdf_dict_get(c, action, PDF_NAME(S)), PDF_NAME(GoTo)))
            destination = pdf_dict_get(c, action, PDF_NAME(D));
    });
    if (!dictionary)
        return mupdf::empty<pdf_obj>(ctx); // not an annotation: a damaged list
    mupdf::Owned<pdf_obj> copy = copier.copy(annotation);
    if (!copy)
        return copy;
    if (destination != nullptr) {
        // A destination in this document: re-pointed to the page's copy (a named one becomes
        // explicit, since the names are not carried), or gone with its page.
        const mupdf::Owned<pdf_obj> repointed = copiedDestination(copier, destination);
        if (!repointed && link)
            return mupdf::empty<pdf_obj>(ctx);
        guarded(ctx, [&](fz_context* c) {
            pdf_dict_del(c, copy.get(), PDF_NAME(A));
            if (repointed)
                pdf_dict_put(c, copy.get(), PDF_NAME(Dest), repointed.get());
            else
                pdf_dict_del(c, copy.get(), PDF_NAME(Dest));
        });
    }
    guarded(ctx, [&](fz_context* c) {
        pdf_dict_put_drop(c, copy.get(), PDF_NAME(P), pdf_new_indirect(c, target.doc(), targetPage, 0));
        // An annotation written inline in the page's list becomes an object of its own.
        if (!pdf_is_indirect(c, copy.get()))
            copy.reset(pdf_add_object_drop(c, target.doc(), pdf_keep_obj(c, copy.get())));
    });
    return copy;
}

// The text of a field's partial name (/T), empty when it has none.
std::string fieldName(fz_context* ctx, pdf_obj* field)
{
    const char* name = nullptr;
    guarded(ctx, [&](fz_context* c) { name = pdf_dict_get_text_string(c, field, PDF_NAME(T)); });
    return name != nullptr ? name : "";
}

// The copied top-level fields join the target's form. A name that a field of an earlier source
// already has gets a number ("Name-2"): fields of one name are one field, and two documents'
// fields must not share their values.
void carryForm(PdfObjectCopier& copier, const SourceForm& form, const std::set<int>& needed)
{
    PdfDocumentState& target = copier.target();
    fz_context* ctx = target.ctx();
    pdf_document* source = copier.source()->doc();

    std::vector<int> roots;
    for (int number : form.fieldOrder) {
        if (needed.count(number) != 0)
            roots.push_back(number);
    }
    for (int number : needed) {
        // Widgets outside the form's field list, and fields it does not list, become top-level.
        bool topLevel = false;
        auto node = mupdf::empty<pdf_obj>(ctx);
        guarded(ctx, [&](fz_context* c) { node.reset(pdf_load_object(c, source, number)); });
        guarded(ctx, [&](fz_context* c) { topLevel = !pdf_is_dict(c, pdf_dict_get(c, node.get(), PDF_NAME(Parent))); });
        if (topLevel && std::find(roots.begin(), roots.end(), number) == roots.end())
            roots.push_back(number);
    }

    pdf_obj* targetForm = nullptr;
    pdf_obj* fields = nullptr;
    pdf_obj* sourceForm = nullptr;
    guarded(ctx, [&](fz_context* c) {
        pdf_obj* root = pdf_dict_get(c, pdf_trailer(c, target.doc()), PDF_NAME(Root));
        targetForm = pdf_dict_get(c, root, PDF_NAME(AcroForm));
        if (!pdf_is_dict(c, targetForm))
            targetForm = pdf_dict_put_dict(c, root, PDF_NAME(AcroForm), 4);
        fields = pdf_dict_get(c, targetForm, PDF_NAME(Fields));
        if (!pdf_is_array(c, fields))
            fields = pdf_dict_put_array(c, targetForm, PDF_NAME(Fields), static_cast<int>(roots.size()));
        sourceForm = pdf_dict_getp(c, pdf_trailer(c, source), "Root/AcroForm");
    });

    std::set<std::string> names;
    int existing = 0;
    guarded(ctx, [&](fz_context* c) { existing = pdf_array_len(c, fields); });
    for (int i = 0; i < existing; ++i) {
        pdf_obj* field = nullptr;
        guarded(ctx, [&](fz_context* c) { field = pdf_array_get(c, fields, i); });
        names.insert(fieldName(ctx, field));
    }
    for (int number : roots) {
        auto reference = mupdf::empty<pdf_obj>(ctx);
        guarded(ctx, [&](fz_context* c) { reference.reset(pdf_new_indirect(c, source, number, 0)); });
        const mupdf::Owned<pdf_obj> copy = copier.copy(reference.get());
        if (!copy)
            continue;
        const std::string name = fieldName(ctx, copy.get());
        std::string unique = name;
        for (int n = 2; !name.empty() && names.count(unique) != 0; ++n)
            unique = name + "-" + std::to_string(n);
        names.insert(unique);
        guarded(ctx, [&](fz_context* c) {
            if (unique != name)
                pdf_dict_put_text_string(c, copy.get(), PDF_NAME(T), unique.c_str());
            pdf_array_push(c, fields, copy.get());
        });
    }

    // The form's defaults: appearance, alignment, resources (fonts merged by name).
    for (const char* key : {"DA", "Q", "NeedAppearances"}) {
        pdf_obj* value = nullptr;
        guarded(ctx, [&](fz_context* c) {
            pdf_obj* given = pdf_dict_gets(c, sourceForm, key);
            if (pdf_dict_gets(c, targetForm, key) == nullptr || pdf_to_bool(c, given))
                value = given;
        });
        const mupdf::Owned<pdf_obj> copy = copier.copy(value);
        if (copy)
            guarded(ctx, [&](fz_context* c) { pdf_dict_puts(c, targetForm, key, copy.get()); });
    }
    pdf_obj* sourceFonts = nullptr;
    pdf_obj* targetFonts = nullptr;
    int fontCount = 0;
    guarded(ctx, [&](fz_context* c) {
        pdf_obj* resources = pdf_dict_get(c, targetForm, PDF_NAME(DR));
        if (!pdf_is_dict(c, resources))
            resources = pdf_dict_put_dict(c, targetForm, PDF_NAME(DR), 1);
        targetFonts = pdf_dict_get(c, resources, PDF_NAME(Font));
        if (!pdf_is_dict(c, targetFonts))
            targetFonts = pdf_dict_put_dict(c, resources, PDF_NAME(Font), 4);
        sourceFonts = pdf_dict_getp(c, sourceForm, "DR/Font");
        fontCount = pdf_dict_len(c, sourceFonts);
    });
    for (int i = 0; i < fontCount; ++i) {
        pdf_obj* key = nullptr;
        pdf_obj* font = nullptr;
        guarded(ctx, [&](fz_context* c) {
            key = pdf_dict_get_key(c, sourceFonts, i);
            font = pdf_dict_get(c, targetFonts, key) == nullptr ? pdf_dict_get_val(c, sourceFonts, i) : nullptr;
        });
        const mupdf::Owned<pdf_obj> copy = copier.copy(font);
        if (copy)
            guarded(ctx, [&](fz_context* c) { pdf_dict_put(c, targetFonts, key, copy.get()); });
    }
}

} // namespace

void carryAnnotations(PdfObjectCopier& copier)
{
    PdfDocumentState& target = copier.target();
    fz_context* ctx = target.ctx();
    pdf_document* source = copier.source()->doc();
    const SourceForm form = sourceForm(ctx, source);
    const std::set<int> needed = fieldsToCopy(ctx, copier);
    copier.filterKids(form.nodes, needed);

    for (const auto& pair : copier.pages) {
        // Named copies, not structured bindings: clang 14 does not let lambdas capture those.
        const int from = pair.first;
        const int to = pair.second;
        int count = 0;
        pdf_obj* annotations = annotationsOf(ctx, source, from, count);
        if (count == 0)
            continue;
        auto copies = mupdf::empty<pdf_obj>(ctx);
        guarded(ctx, [&](fz_context* c) { copies.reset(pdf_new_array(c, target.doc(), count)); });
        for (int i = 0; i < count; ++i) {
            pdf_obj* annotation = nullptr;
            guarded(ctx, [&](fz_context* c) { annotation = pdf_array_get(c, annotations, i); });
            const mupdf::Owned<pdf_obj> copy = copyAnnotation(copier, annotation, to);
            if (copy)
                guarded(ctx, [&](fz_context* c) { pdf_array_push(c, copies.get(), copy.get()); });
        }
        auto page = mupdf::empty<pdf_obj>(ctx);
        guarded(ctx, [&](fz_context* c) { page.reset(pdf_load_object(c, target.doc(), to)); });
        guarded(ctx, [&](fz_context* c) {
            if (pdf_array_len(c, copies.get()) > 0)
                pdf_dict_put(c, page.get(), PDF_NAME(Annots), copies.get());
        });
    }
    if (!needed.empty())
        carryForm(copier, form, needed);
}

} // namespace sorvane::detail
