#include "core/engine/text_actions.h"

#include "core/base/conversion_failure.h"
#include "core/base/first_page_marker.h"
#include "core/engine/engine_job.h"
#include "core/engine/page_imaging.h"
#include "core/engine/page_range.h"
#include "core/engine/pdf_actions.h"
#include "core/files/file_inspector.h"
#include "core/platform/ocr.h"
#include "core/platform/pdf_document.h"
#include "core/platform/platform_error.h"
#include "core/platform/unicode_text.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace sorvane {

namespace {

// A page's text layer as its lines joined by line feeds, without a line feed after the last.
std::string pageText(const PdfPage& page)
{
    std::string text = page.text();
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return text;
}

std::string recognizedText(TextRecognizer& recognizer, const PdfPage& page)
{
    std::optional<Bitmap> image(renderPage(page, renderScale));
    const std::vector<std::string> lines = recognizer.recognize(*image);
    image.reset(); // one rendered page at a time
    return joinedLines(lines);
}

[[noreturn]] void nothingRecognized()
{
    throw ConversionFailure::message("No text was recognized. Try a clearer scan.");
}

// Each input's pages in order, read from the text layer or recognised, into one text file.
void readText(EngineJob& job, bool ocr)
{
    std::optional<TextRecognizer> recognizer;
    for (const auto& input : job.inputs) {
        job.token.check();
        const PdfDocument document = FileInspector::pdf(input);
        // An invalid range fails the job although every page is read.
        pageRange(job.text("range"), document.pageCount());
        std::string text;
        for (int i = 0; i < document.pageCount(); ++i) {
            job.token.check();
            if (!ocr)
                markFirstPageStarted(); // recognition marks it where the page is rendered
            const PdfPage page = copyOfPage(document, i);
            if (ocr) {
                if (!recognizer)
                    recognizer.emplace();
                text += recognizedText(*recognizer, page);
                job.token.check();
            } else {
                text += pageText(page);
            }
            text += "\n\n";
            job.advance();
        }
        // Unicode white space: a text layer of line separators or non-breaking spaces is no text.
        if (isOnlyWhiteSpace(text)) {
            if (ocr)
                nothingRecognized();
            throw ConversionFailure::message("No selectable text was found. Try Recognize text (OCR).");
        }
        job.token.check();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        job.workspace.stage(std::span(bytes, text.size()), stemOf(input) + (ocr ? "-ocr.txt" : "-text.txt"), job.token);
    }
}

// Each input's pages as they are, each with the text recognised on its rendering laid over it as
// invisible text where the rendering shows it, in one PDF per input. Recognition writes the text
// of every page into a text-only PDF in the workspace; its pages are then laid over the copies.
void writeSearchablePdfs(EngineJob& job)
{
    std::optional<TextRecognizer> recognizer;
    for (std::size_t n = 0; n < job.inputs.size(); ++n) {
        const auto& input = job.inputs[n];
        job.token.check();
        const PdfDocument document = FileInspector::pdf(input);
        // An invalid range fails the job although every page is read.
        pageRange(job.text("range"), document.pageCount());
        if (!recognizer)
            recognizer.emplace();
        const std::filesystem::path layerFile = job.workspace.path() / ("ocr-layer-" + std::to_string(n) + ".pdf");
        PdfDocument output = PdfDocument::create();
        std::string text;
        {
            TextLayerWriter layer(*recognizer, layerFile);
            for (int i = 0; i < document.pageCount(); ++i) {
                job.token.check();
                const PdfPage page = copyOfPage(document, i);
                std::optional<Bitmap> image(renderPage(page, renderScale));
                text += joinedLines(layer.addPage(*image));
                image.reset(); // one rendered page at a time
                text += "\n\n";
                job.token.check();
                output.appendPage(page);
                job.advance();
            }
            layer.finish();
        }
        if (isOnlyWhiteSpace(text))
            nothingRecognized();
        carryFromOneInput(output, document);
        {
            const std::optional<PdfDocument> layers = PdfDocument::open(layerFile);
            if (!layers || layers->pageCount() != output.pageCount())
                throw PlatformError("Tesseract wrote an unreadable text layer.");
            for (int i = 0; i < output.pageCount(); ++i) {
                job.token.check();
                output.page(i)->addOverlay(*layers->page(i));
            }
        }
        std::error_code ignored; // the workspace goes with the job in any case
        std::filesystem::remove(layerFile, ignored);
        job.workspace.stagePDF(stemOf(input) + "-ocr.pdf", output, job.token);
    }
}

} // namespace

void extractText(EngineJob& job)
{
    readText(job, false);
}
void recognizeText(EngineJob& job)
{
    if (job.boolean("searchablePdf"))
        writeSearchablePdfs(job);
    else
        readText(job, true);
}

} // namespace sorvane
