#pragma once

// Internal to the PDF wrapper: copies of objects from one document into another, each source
// object copied once (a graft map of our own). Unlike MuPDF's graft map, it knows where the
// source's pages went: a reference to a source page becomes a reference to that page's copy, or
// null when the page was not copied, so copying an annotation, a link or a form field never drags
// in the rest of the source through its page references.

#include "core/platform/mupdf_support.h"

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace sorvane::detail {

struct PdfDocumentState;

class PdfObjectCopier {
public:
    // Marks the source's pages, page-tree nodes, catalog, outline root and form dictionary as not
    // to be copied: references to them become null until map() says where a page went.
    PdfObjectCopier(std::shared_ptr<PdfDocumentState> source, PdfDocumentState& target);

    const std::shared_ptr<PdfDocumentState>& source() const { return source_; }
    PdfDocumentState& target() const { return target_; }

    // The object's copy in the target: direct values are copied, each indirect object once; a
    // reference that leads nowhere, or to an object that is not copied, gives an empty handle,
    // which stands for null. Throws PlatformError.
    mupdf::Owned<pdf_obj> copy(pdf_obj* object);

    // From now on a reference to source object `sourceNumber` is a reference to `targetNumber`.
    void map(int sourceNumber, int targetNumber);
    // The target number of a source object: > 0 copied or mapped, 0 not copied yet, -1 never copied.
    int copyOf(int sourceNumber) const;

    // Form fields: when a field node of `fieldNodes` is copied, only the kids in `keep` are.
    void filterKids(std::set<int> fieldNodes, std::set<int> keep);

    // The pages copied from the source, in the order they were inserted: (source page object
    // number, target page object number).
    std::vector<std::pair<int, int>> pages;

private:
    mupdf::Owned<pdf_obj> copyReference(pdf_obj* reference, int number, int depth);
    mupdf::Owned<pdf_obj> copyValue(pdf_obj* value, int owner, int depth);
    void markNotCopied(pdf_obj* reference);

    std::shared_ptr<PdfDocumentState> source_;
    PdfDocumentState& target_;
    std::vector<int> copies_; // by source object number
    std::set<int> fieldNodes_;
    std::set<int> keptKids_;
};

} // namespace sorvane::detail
