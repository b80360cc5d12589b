#include "core/engine/text_actions.h"

#include "core/base/conversion_failure.h"
#include "core/engine/engine_job.h"
#include "core/engine/page_imaging.h"
#include "core/engine/page_range.h"
#include "core/engine/pdf_actions.h"
#include "core/files/file_inspector.h"
#include "core/platform/ocr.h"
#include "core/platform/pdf_document.h"
#include "core/platform/unicode_text.h"

#include <optional>
#include <span>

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

std::string recognizedText(TextRecognizer& recognizer, const PdfPage& page)
{
    std::string text;
    std::optional<Bitmap> image(renderPage(page, renderScale));
    const std::vector<std::string> lines = recognizer.recognize(*image);
    image.reset(); // one rendered page at a time
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return text;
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
            throw ConversionFailure::message(ocr ? "No text was recognized. Try a clearer scan."
                                                 : "No selectable text was found. Try Recognize text (OCR).");
        }
        job.token.check();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        job.workspace.stage(std::span(bytes, text.size()), stemOf(input) + (ocr ? "-ocr.txt" : "-text.txt"), job.token);
    }
}

} // namespace

void extractText(EngineJob& job)
{
    readText(job, false);
}
void recognizeText(EngineJob& job)
{
    readText(job, true);
}

} // namespace sorvane
