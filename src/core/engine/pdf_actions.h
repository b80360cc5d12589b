#pragma once

#include <cstdint>

namespace sorvane {

// The pixels per inch that pdf_png and pdf_jpeg render at: 144 is the render scale of 2.
inline constexpr std::int64_t defaultExportResolution = 144;
inline constexpr std::int64_t minExportResolution = 36;
inline constexpr std::int64_t maxExportResolution = 600;

struct EngineJob;
class PdfDocument;
class PdfPage;

// Handlers of the native PDF actions (declared in native_actions.cpp).

// pdf_png and pdf_jpeg: the pages of "pageRange" (every page when empty) rendered at
// "resolution", encoded and staged (page_export.cpp).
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
