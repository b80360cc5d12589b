#pragma once

namespace sorvane {

struct EngineJob;
class PdfDocument;
class PdfPage;

// Handlers of the native PDF actions (declared in native_actions.cpp).

// pdf_png and pdf_jpeg: every page rendered, encoded and staged (page_export.cpp).
void exportPages(EngineJob& job, bool jpeg);
// rotate_pdf: every page of each input turned a quarter clockwise, one PDF per input.
void rotatePages(EngineJob& job);
// merge_pdf: every page of every input, in order, in one PDF.
void mergePages(EngineJob& job);
// split_pdf: the pages of the "range" option, in document order.
void splitPages(EngineJob& job);
// edit_pdf: the pages of "pages" in that order, each turned by its entry in "rotations".
void editPages(EngineJob& job);

// The page at `index` as an independent copy; throws "Cannot read this page." when either fails.
PdfPage copyOfPage(const PdfDocument& document, int index);

// For a result made from one input, after its pages were copied: takes over what belongs to them
// (annotations, form fields, bookmarks) and the input's document info, XMP metadata and page
// labels. A library failure there is the input's page failure, "Cannot read this page.".
void carryFromOneInput(PdfDocument& output, const PdfDocument& input);

} // namespace sorvane
