// pdf_png and pdf_jpeg. Each page is rendered and encoded on one of a few threads of the job's own
// (one per processor), so that with two processors two pages are worked on at once; MuPDF
// documents are used by one thread at a time, so each of those threads has the input open for
// itself: the first takes the document the job has already opened, the others open it when they
// get their first page. Results are still staged and reported strictly in page order on the
// job's thread, the token is checked at the same points, and each thread holds one rendered page
// at a time.

#include "core/base/conversion_failure.h"
#include "core/dispatch/ordered_work.h"
#include "core/engine/engine_job.h"
#include "core/engine/page_imaging.h"
#include "core/engine/page_range.h"
#include "core/engine/pdf_actions.h"
#include "core/files/file_inspector.h"
#include "core/platform/pdf_document.h"

#include <optional>
#include <set>
#include <utility>

namespace sorvane {

namespace {

struct EncodedPage {
    std::vector<std::uint8_t> bytes;
    std::string name;
};

// The input as this thread's own document, opened on its first page and kept for the next ones.
const PdfDocument& threadDocument(const std::filesystem::path& input)
{
    thread_local std::optional<std::pair<std::filesystem::path, PdfDocument>> opened;
    if (!opened || opened->first != input) {
        opened.reset();
        opened.emplace(input, FileInspector::pdf(input));
    }
    return opened->second;
}

// The render scale of the "resolution" option: pixels per inch over the 72 points of an inch.
double exportScale(const EngineJob& job)
{
    const std::int64_t resolution = job.integer("resolution");
    if (resolution < minExportResolution || resolution > maxExportResolution)
        throw ConversionFailure::message("Use a resolution from 36 to 600 pixels per inch.");
    return static_cast<double>(resolution) / 72.0;
}

class PageExporter {
public:
    PageExporter(EngineJob& job, bool jpeg, std::size_t workers)
        : job_(job), jpeg_(jpeg), quality_(job.number("quality")), scale_(exportScale(job)),
          encoding_(workers, 2 * workers - 1)
    {
    }

    void exportInput(const std::filesystem::path& input)
    {
        job_.token.check();
        OpenedPdf opened = FileInspector::openedPdf(input);
        const int pageCount = opened.document.pageCount();
        // An invalid "range" fails the job although it does not choose pages; "pageRange" does.
        pageRange(job_.text("range"), pageCount);
        const std::set<int> pages = pageRange(job_.text("pageRange"), pageCount);
        OpenedPdfs::keep(std::move(opened)); // for the thread that renders the first page
        const std::string stem = stemOf(input);
        const char* extension = jpeg_ ? ".jpg" : ".png";
        for (int i = 0; i < pageCount; ++i) {
            job_.token.check();
            if (!pages.contains(i)) {
                job_.advance(); // counted as done, so that the progress still reaches its total
                continue;
            }
            while (encoding_.full())
                stageOldest();
            encoding_.submit([input, i, jpeg = jpeg_, quality = quality_, scale = scale_,
                              name = stem + "-page-" + std::to_string(i + 1) + extension]() mutable {
                EncodedPage page{{}, std::move(name)};
                // The pixels go as soon as the page is encoded, not when the result is taken.
                page.bytes = pageImage(copyOfPage(threadDocument(input), i), scale, jpeg, quality);
                return page;
            });
            while (encoding_.frontReady())
                stageOldest();
        }
    }

    // Stages every page still being encoded, in page order.
    void finish()
    {
        while (!encoding_.empty())
            stageOldest();
    }

private:
    void stageOldest()
    {
        const EncodedPage page = encoding_.takeFront();
        job_.token.check();
        job_.workspace.stage(page.bytes, page.name, job_.token);
        job_.advance();
    }

    EngineJob& job_;
    bool jpeg_;
    double quality_;
    double scale_;
    OrderedWork<EncodedPage> encoding_;
};

} // namespace

void exportPages(EngineJob& job, bool jpeg)
{
    // Declared first: the workers release their last pages before the kept memory goes. Each
    // worker holds one page at a time; no grey copies are made any more.
    const BitmapRecycling recycling(OrderedWork<EncodedPage>::defaultWorkers());
    PageExporter exporter(job, jpeg, OrderedWork<EncodedPage>::defaultWorkers());
    for (const auto& input : job.inputs)
        exporter.exportInput(input);
    exporter.finish();
}

} // namespace sorvane
