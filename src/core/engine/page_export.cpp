// pdf_png and pdf_jpeg. Encoding a page takes about as long as rendering it, so the two overlap:
// while page n is encoded on a helper thread, the job's thread renders page n + 1. Results are
// still staged and reported strictly in page order on the job's thread, the token is checked at
// the same points, and at most two rendered pages are alive at once.

#include "core/base/conversion_failure.h"
#include "core/engine/engine_job.h"
#include "core/engine/page_imaging.h"
#include "core/engine/page_range.h"
#include "core/engine/pdf_actions.h"
#include "core/files/file_inspector.h"
#include "core/platform/pdf_document.h"

#include <future>
#include <optional>

namespace sorvane {

namespace {

struct PendingPage {
    std::future<std::vector<std::uint8_t>> bytes;
    std::string name;
};

class PageExporter {
public:
    PageExporter(EngineJob& job, bool jpeg) : job_(job), jpeg_(jpeg), quality_(job.number("quality")) {}

    // Waits for the page still being encoded, so no helper thread outlives the job.
    ~PageExporter()
    {
        if (pending_ && pending_->bytes.valid())
            pending_->bytes.wait();
    }

    PageExporter(const PageExporter&) = delete;
    PageExporter& operator=(const PageExporter&) = delete;

    void exportInput(const std::filesystem::path& input)
    {
        job_.token.check();
        const PdfDocument document = FileInspector::pdf(input);
        // An invalid range fails the job although every page is exported.
        pageRange(job_.text("range"), document.pageCount());
        const std::string stem = stemOf(input);
        const char* extension = jpeg_ ? ".jpg" : ".png";
        for (int i = 0; i < document.pageCount(); ++i) {
            job_.token.check();
            std::optional<Bitmap> rendered;
            try {
                rendered.emplace(renderPage(copyOfPage(document, i), renderScale));
            } catch (...) {
                // The page before this one comes first, with its own failure if it has one.
                finishPending();
                throw;
            }
            finishPending();
            auto encode = [image = std::move(*rendered), jpeg = jpeg_, quality = quality_] {
                return encodeBitmap(image, jpeg, quality);
            };
            pending_.emplace(PendingPage{std::async(std::launch::async, std::move(encode)),
                                         stem + "-page-" + std::to_string(i + 1) + extension});
        }
    }

    // Stages the page being encoded, if any, and reports it.
    void finishPending()
    {
        if (!pending_)
            return;
        PendingPage page = std::move(*pending_);
        pending_.reset();
        const std::vector<std::uint8_t> bytes = page.bytes.get();
        job_.token.check();
        job_.workspace.stage(bytes, page.name, job_.token);
        job_.advance();
    }

private:
    EngineJob& job_;
    bool jpeg_;
    double quality_;
    std::optional<PendingPage> pending_;
};

} // namespace

void exportPages(EngineJob& job, bool jpeg)
{
    PageExporter exporter(job, jpeg);
    for (const auto& input : job.inputs)
        exporter.exportInput(input);
    exporter.finishPending();
}

} // namespace sorvane
