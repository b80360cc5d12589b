/*
 * Extracts a PDF's text page by page. Each page's own text layer is trimmed and used; when a page
 * has none and ocr is set, the page is rendered to a PNG in the workspace and passed to one
 * TextRecognizer, created on first need and reused. Pages are joined by a blank line, pages that
 * yield nothing are dropped, and a document with no text at all fails with noPdfTextText.
 */
#include "core/universal/document_operations.h"

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/files/file_inspector.h"
#include "core/platform/image.h"
#include "core/platform/ocr.h"
#include "core/platform/pdf_document.h"
#include "core/platform/platform_error.h"
#include "core/universal/text_files.h"
#include "core/universal/tool_operations.h"

#include <memory>
#include <optional>

namespace sorvane::universal {
namespace {

// The box a page without text is rendered into for recognition, in pixels.
constexpr int recognitionWidth = 1800;
constexpr int recognitionHeight = 2400;

std::string trimmed(const std::string& text)
{
    constexpr const char* space = " \t\n\r\v\f";
    auto first = text.find_first_not_of(space);
    // Text made only of white space returns empty, so the page counts as having no text and can go
    // to recognition.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string pageText(const PdfDocument& document, int index)
{
    try {
        auto page = document.page(index);
        return page ? trimmed(page->text()) : std::string();
    } catch (const PlatformError&) {
        return {};
    }
}

// The page rendered and written as "ocr-<index>.png"; empty when it cannot be made, so the page
// is skipped.
std::optional<std::filesystem::path> pageImage(const PdfDocument& document, int index,
                                               const std::filesystem::path& workspace)
{
    try {
        auto page = document.page(index);
        if (!page)
            return std::nullopt;
        // Written as a PNG file because recognize() takes the image by its path.
        auto png = encodeImage(page->thumbnail(recognitionWidth, recognitionHeight), ImageFormat::png, 1.0);
        std::filesystem::path file = workspace / ("ocr-" + std::to_string(index) + ".png");
        writeText(file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
        return file;
    } catch (const PlatformError&) {
        return std::nullopt;
    }
}

} // namespace

std::string pdfText(const std::filesystem::path& pdf, const std::filesystem::path& workspace, bool ocr,
                    CancellationToken& token)
{
    PdfDocument document = FileInspector::pdf(pdf);
    std::unique_ptr<TextRecognizer> recognizer; // loaded on the first page that needs it
    std::string text;
    for (int index = 0; index < document.pageCount(); ++index) {
        // Checked before each page, so a cancel takes effect before the next, possibly slow,
        // recognition.
        token.check();
        std::string page = pageText(document, index);
        if (page.empty() && ocr) {
            if (auto image = pageImage(document, index, workspace)) {
                if (!recognizer)
                    recognizer = std::make_unique<TextRecognizer>();
                page = recognize(*recognizer, *image, token);
            }
        }
        if (page.empty())
            continue;
        // The separator goes only between kept pages, so skipped pages leave no empty paragraphs.
        if (!text.empty())
            text += "\n\n";
        text += page;
    }
    if (text.empty())
        throw ConversionFailure::message(noPdfTextText);
    return text;
}

} // namespace sorvane::universal
