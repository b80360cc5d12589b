/*
 * Builds new PDFs from the pages of input PDFs in four ways: it turns each page a quarter turn,
 * merges all inputs into one file, keeps a page range, or reorders and turns pages from an
 * explicit list. Each page is copied out of its source by copyOfPage and appended to an output.
 * The output then takes over the source's structure through carry before it is staged in the job's
 * workspace. Library failures while copying or carrying all end as "Cannot read this page.".
 */
#include "core/engine/pdf_actions.h"

#include "core/base/conversion_failure.h"
#include "core/engine/engine_job.h"
#include "core/engine/page_range.h"
#include "core/files/file_inspector.h"
#include "core/platform/pdf_document.h"
#include "core/platform/platform_error.h"

#include <algorithm>
#include <set>

namespace sorvane {

namespace {

[[noreturn]] void invalidPageList()
{
    throw ConversionFailure::message("Keep at least one page and use each page only once.");
}

// Chooses which pages copyPages keeps and how results are staged. Rotate and merge keep every
// page, while split keeps only the selected ones. Rotate and split stage one PDF per input, and
// merge stages one for all inputs.
enum class PageCopy { rotate, merge, split };

// A result made from one input keeps its document info, XMP metadata and page labels besides the
// annotations, form fields and bookmarks of the pages it has.
const PdfCarryOptions oneSource{.documentInfo = true, .pageLabels = true, .outline = true, .outlineGroup = {}};

// Takes over what belongs to the copied pages (PdfDocument::carryStructure); a library failure
// there is the input's page failure.
void carry(PdfDocument& output, const PdfDocument& input, const PdfCarryOptions& options)
{
    try {
        output.carryStructure(input, options);
    } catch (const PlatformError&) {
        throw ConversionFailure::message("Cannot read this page.");
    }
}

// rotate_pdf, merge_pdf and split_pdf: every page of every input copied in document order.
void copyPages(EngineJob& job, PageCopy mode)
{
    const std::string range = job.text("range");
    PdfDocument combined = PdfDocument::create();
    for (const auto& input : job.inputs) {
        job.token.check();
        const PdfDocument document = FileInspector::pdf(input);
        // The range is parsed in every mode, so an invalid range fails rotate and merge too,
        // although only split uses it.
        const std::set<int> selected = pageRange(range, document.pageCount());
        PdfDocument output = mode == PageCopy::merge ? combined : PdfDocument::create();
        for (int i = 0; i < document.pageCount(); ++i) {
            job.token.check();
            PdfPage page = copyOfPage(document, i);
            if (mode == PageCopy::rotate) {
                // Adds a quarter turn to the present rotation, so 270 becomes 0.
                page.setRotation((page.rotation() + 90) % 360);
                output.appendPage(page);
            } else if (mode == PageCopy::merge || selected.count(i) != 0) {
                output.appendPage(page);
            }
            job.advance();
        }
        // A merge keeps each input's bookmarks under one entry named after its file.
        carry(output, document,
              mode == PageCopy::merge ? PdfCarryOptions{.documentInfo = false,
                                                        .pageLabels = false,
                                                        .outline = true,
                                                        .outlineGroup = input.filename().string()}
                                      : oneSource);
        if (mode == PageCopy::rotate)
            job.workspace.stagePDF(stemOf(input) + "-rotated.pdf", output, job.token);
        else if (mode == PageCopy::split)
            job.workspace.stagePDF(stemOf(input) + "-split.pdf", output, job.token);
    }
    // The combined file is staged once after every input and is named after the first one, so
    // a.pdf and b.pdf give a-combined.pdf.
    if (mode == PageCopy::merge)
        job.workspace.stagePDF(stemOf(job.inputs.front()) + "-combined.pdf", combined, job.token);
}

} // namespace

void rotatePages(EngineJob& job)
{
    copyPages(job, PageCopy::rotate);
}
void mergePages(EngineJob& job)
{
    copyPages(job, PageCopy::merge);
}
void splitPages(EngineJob& job)
{
    copyPages(job, PageCopy::split);
}

void editPages(EngineJob& job)
{
    const auto& input = job.inputs.front();
    job.token.check();
    const PdfDocument document = FileInspector::pdf(input);
    const int count = document.pageCount();

    std::vector<std::int64_t> pages;
    // Without a "pages" list, every page is kept in document order.
    if (auto listed = job.pageList("pages")) {
        pages = std::move(*listed);
    } else {
        for (int i = 0; i < count; ++i)
            pages.push_back(i);
    }
    if (pages.empty())
        invalidPageList();
    // Every index is checked before any page is copied, so a bad list fails before output is
    // built. A repeated index such as [0, 0] fails like one out of range.
    std::set<std::int64_t> seen;
    for (std::int64_t index : pages) {
        if (index < 0 || index >= count || !seen.insert(index).second)
            invalidPageList();
    }
    const auto rotations = job.pageRotations("rotations");

    PdfDocument output = PdfDocument::create();
    for (std::int64_t index : pages) {
        job.token.check();
        PdfPage page = copyOfPage(document, static_cast<int>(index));
        std::int64_t change = 0;
        // Rotation entries are keyed by the zero-based index as text, so the first page's entry is
        // "0". A page without an entry keeps its rotation.
        const std::string key = std::to_string(index);
        auto found = std::find_if(rotations.begin(), rotations.end(), [&](const auto& r) { return r.first == key; });
        if (found != rotations.end())
            change = found->second;
        if (change % 90 != 0)
            throw ConversionFailure::message("Use quarter-turn page rotations.");
        // The remainder keeps the sign of the sum: -90 is the same orientation as 270.
        page.setRotation(static_cast<int>((page.rotation() + change) % 360));
        output.appendPage(page);
    }
    carry(output, document, oneSource);
    job.workspace.stagePDF(stemOf(input) + "-edited.pdf", output, job.token);
    // Progress counts every page of the document, including those the list left out.
    job.advance(count);
}

void carryFromOneInput(PdfDocument& output, const PdfDocument& input)
{
    carry(output, input, oneSource);
}

PdfPage copyOfPage(const PdfDocument& document, int index)
{
    try {
        std::optional<PdfPage> page = document.page(index);
        if (!page)
            throw ConversionFailure::message("Cannot read this page.");
        return page->copy();
    } catch (const PlatformError&) {
        throw ConversionFailure::message("Cannot read this page.");
    }
}

} // namespace sorvane
