// pdf_png and pdf_jpeg. Rendering a page takes a fraction of the time its encoding takes, so the
// job's thread renders pages one after another and hands each to another thread to encode: with
// two processors two pages are encoded at once while the next one is rendered. Results are still
// staged and reported strictly in page order on the job's thread, the token is checked at the
// same points, and at most two rendered pages per processor are alive at once.

#include "core/base/conversion_failure.h"
#include "core/dispatch/ordered_work.h"
#include "core/engine/engine_job.h"
#include "core/engine/page_imaging.h"
#include "core/engine/page_range.h"
#include "core/engine/pdf_actions.h"
#include "core/files/file_inspector.h"
#include "core/platform/pdf_document.h"

#include <memory>
#include <set>

namespace sorvane {

namespace {

struct EncodedPage {
    std::vector<std::uint8_t> bytes;
    std::string name;
};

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
        const PdfDocument document = FileInspector::pdf(input);
        // An invalid "range" fails the job although it does not choose pages; "pageRange" does.
        pageRange(job_.text("range"), document.pageCount());
        const std::set<int> pages = pageRange(job_.text("pageRange"), document.pageCount());
        const std::string stem = stemOf(input);
        const char* extension = jpeg_ ? ".jpg" : ".png";
        for (int i = 0; i < document.pageCount(); ++i) {
            job_.token.check();
            if (!pages.contains(i)) {
                job_.advance(); // counted as done, so that the progress still reaches its total
                continue;
            }
            while (encoding_.full())
                stageOldest();
            std::unique_ptr<Bitmap> rendered;
            try {
                rendered = std::make_unique<Bitmap>(renderPage(copyOfPage(document, i), scale_));
            } catch (...) {
                // The pages before this one come first, with their own failures if they have any.
                finish();
                throw;
            }
            encoding_.submit([image = std::move(rendered), jpeg = jpeg_, quality = quality_,
                              name = stem + "-page-" + std::to_string(i + 1) + extension]() mutable {
                EncodedPage page{encodeBitmap(*image, jpeg, quality), std::move(name)};
                image.reset(); // the pixels go now, not when the result is taken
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
    // Declared first: the workers release their last pages before the kept memory goes. Four
    // buffers: two pages and, for JPEG, the grey copies of two pages.
    const BitmapRecycling recycling(4);
    PageExporter exporter(job, jpeg, OrderedWork<EncodedPage>::defaultWorkers());
    for (const auto& input : job.inputs)
        exporter.exportInput(input);
    exporter.finish();
}

} // namespace sorvane
