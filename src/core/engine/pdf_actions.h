#pragma once

#include <string_view>

namespace sorvane {

struct EngineJob;
class PdfDocument;
class PdfPage;

// The native PDF actions: pdf_png, pdf_jpeg, rotate_pdf, merge_pdf, split_pdf and edit_pdf.
bool isPdfAction(std::string_view action);
void runPdfAction(EngineJob& job);

// pdf_png and pdf_jpeg: every page rendered, encoded and staged (page_export.cpp).
void exportPages(EngineJob& job, bool jpeg);

// The page at `index` as an independent copy; throws "Cannot read this page." when either fails.
PdfPage copyOfPage(const PdfDocument& document, int index);

} // namespace sorvane
