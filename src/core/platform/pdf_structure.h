#pragma once

// Internal to the PDF wrapper: what PdfDocument::carryStructure takes over from a source document
// into the document its pages were copied to, through the copier that copied them.

#include "core/platform/pdf_state.h"

#include <optional>
#include <string>

namespace sorvane::detail {

// The destination re-pointed to the copy of its page, as a new explicit destination of the
// target: `destination` is an explicit one (an array whose first element is the page, or its
// zero-based index), a name or string of the source's named destinations, or a dictionary holding
// one as /D. Empty when it names no page or its page was not copied.
mupdf::Owned<pdf_obj> copiedDestination(PdfObjectCopier& copier, pdf_obj* destination);

// The annotations of every copied page (pdf_annotations.cpp) and the form fields of their widgets.
void carryAnnotations(PdfObjectCopier& copier);

// The bookmarks whose target page was copied, appended to the target's, under one entry titled
// `group` when it is given (pdf_outline.cpp).
void carryOutline(PdfObjectCopier& copier, const std::optional<std::string>& group);

// The page labels of the copied pages, each page keeping its label.
void carryPageLabels(PdfObjectCopier& copier);

// The document info, the XMP metadata and the language.
void carryDocumentInfo(PdfObjectCopier& copier);

} // namespace sorvane::detail
