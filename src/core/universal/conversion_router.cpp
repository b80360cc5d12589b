#include "core/universal/conversion_router.h"

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/formats/universal_formats.h"
#include "core/platform/uuid.h"
#include "core/tools/local_toolchain.h"
#include "core/universal/archive_operations.h"
#include "core/universal/document_operations.h"
#include "core/universal/media_operations.h"
#include "core/universal/native_route.h"
#include "core/universal/pdf_table.h"
#include "core/universal/text_files.h"
#include "core/universal/text_table.h"
#include "core/universal/tool_operations.h"

#include <algorithm>
#include <string_view>

namespace sorvane::universal {

namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

// What every route works with.
struct Conversion {
    const FileInfo& file;
    const std::string& target;
    std::string extension; // the file's, lower-cased
    const fs::path& workspace;
    fs::path output;
    const channel::Map& options;
    CancellationToken& token;
};

// One row of the routing table: the kinds it serves, whether it fits, and what it does. Rows are
// tried in order.
struct Route {
    std::vector<std::string_view> kinds;
    bool (*fits)(const Conversion&);
    Paths (*run)(const Conversion&);
};

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

bool always(const Conversion&)
{
    return true;
}

// One of the native PDF or image actions on one file, staged and named in the route's workspace.
Paths native(const std::string& action, const fs::path& input, const Conversion& c, const channel::Map& options = {})
{
    return runNative(action, {input}, c.workspace, options, c.token);
}

std::string pageAction(const std::string& target)
{
    return target == "png" ? "pdf_png" : "pdf_jpeg";
}

// The image as a PNG in the workspace, oriented and without any of the job's options.
fs::path normalizedImage(const Conversion& c)
{
    const fs::path png = c.workspace / ("normalized-" + Uuid::random().text() + ".png");
    image(c.file.url, png, {}, {}, c.workspace, c.token);
    return png;
}

bool ocrOption(const channel::Map& options)
{
    const auto it = options.find("ocr");
    return it == options.end() || !it->second.isBool() || it->second.asBool();
}

// ---- Routes ------------------------------------------------------------------------------------

Paths imageToPdf(const Conversion& c)
{
    imagesPdf({c.file.url}, c.output, c.workspace, c.token);
    return {c.output};
}

Paths imageToDocx(const Conversion& c)
{
    const std::string text = recognize(normalizedImage(c), c.token);
    document(text, c.output, "docx", c.workspace, c.token, true);
    return {c.output};
}

Paths imageToImage(const Conversion& c)
{
    image(c.file.url, c.output, {}, c.options, c.workspace, c.token);
    return {c.output};
}

Paths pdfToPages(const Conversion& c)
{
    return native(pageAction(c.target), c.file.url, c, c.options);
}

// One slide per page: a Markdown block per page image that pandoc turns into a slide. The images
// are referred to by name in the workspace, pandoc's working folder: embedded as data they would
// make pandoc parse megabytes of text per page.
Paths pdfToSlides(const Conversion& c)
{
    const Paths pages = native("pdf_png", c.file.url, c);
    std::string markdown;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        c.token.check();
        const std::string slide = "slide-" + std::to_string(i + 1) + ".png";
        fs::rename(pages[i], c.workspace / slide);
        markdown += "# Page " + std::to_string(i + 1) + "\n\n![](" + slide + ")\n\n";
    }
    document(markdown, c.output, "pptx", c.workspace, c.token, false);
    return {c.output};
}

Paths pdfToWorkbook(const Conversion& c)
{
    const std::string text = pdfText(c.file.url, c.workspace, ocrOption(c.options), c.token);
    UniversalFormats::Table table;
    if (auto rows = delimitedTable(text))
        table = std::move(*rows);
    else
        table = pdfTable(c.file.url, c.token);
    if (table.size() < 2)
        throw ConversionFailure::message(noTableText);
    UniversalFormats::workbook(table, c.output, c.workspace, c.token);
    return {c.output};
}

Paths pdfToDocument(const Conversion& c)
{
    const std::string text = pdfText(c.file.url, c.workspace, ocrOption(c.options), c.token);
    document(text, c.output, c.target, c.workspace, c.token, true);
    return {c.output};
}

Paths mediaConversion(const Conversion& c)
{
    media(c.file, c.target, std::nullopt, c.output, c.options, c.workspace, c.token);
    return {c.output};
}

Paths subtitleConversion(const Conversion& c)
{
    writeText(c.output, UniversalFormats::subtitles(readUtf8(c.file.url), c.target));
    return {c.output};
}

Paths archiveConversion(const Conversion& c)
{
    archive(c.file.url, c.target, c.output, c.workspace, c.token);
    return {c.output};
}

bool isDelimitedTable(const Conversion& c)
{
    return isOneOf(c.extension, {"csv", "tsv"}) && isOneOf(c.target, {"csv", "tsv", "xlsx"});
}

Paths delimitedConversion(const Conversion& c)
{
    const auto table = UniversalFormats::csv(readUtf8(c.file.url), c.extension == "tsv" ? "\t" : ",");
    if (c.target == "xlsx")
        UniversalFormats::workbook(table, c.output, c.workspace, c.token);
    else
        writeText(c.output, UniversalFormats::delimited(table, c.target == "tsv" ? "\t" : ","));
    return {c.output};
}

bool isNumbers(const Conversion& c)
{
    return c.extension == "numbers";
}
bool isPages(const Conversion& c)
{
    return c.extension == "pages";
}

Paths appleOfficeConversion(const Conversion& c)
{
    appleOffice(c.file, c.target, c.output, c.workspace, c.token);
    return {c.output};
}

Paths officeConversion(const Conversion& c)
{
    office(c.file.url, c.target, c.output, c.workspace, c.token);
    return {c.output};
}

Paths presentationConversion(const Conversion& c)
{
    const fs::path slides = c.workspace / "slides.pdf";
    if (c.extension == "key")
        appleOffice(c.file, "pdf", slides, c.workspace, c.token);
    else
        office(c.file.url, "pdf", slides, c.workspace, c.token);
    if (c.target != "pdf")
        return native(pageAction(c.target), slides, c);
    fs::rename(slides, c.output);
    return {c.output};
}

Paths pagesConversion(const Conversion& c)
{
    if (c.target == "pdf")
        return appleOfficeConversion(c);
    const fs::path docx = c.workspace / "pages.docx";
    appleOffice(c.file, "docx", docx, c.workspace, c.token);
    return convert(FileInfo{docx, "document", "DOCX"}, c.target, c.workspace, c.options, c.token);
}

bool isRenderedTarget(const Conversion& c)
{
    return isOneOf(c.target, {"pdf", "png", "jpg"});
}

// Office documents go through the office engine when it is installed; plain texts, and every
// document when it is not, are laid out as a text PDF.
Paths documentRendering(const Conversion& c)
{
    const fs::path pdf = c.target == "pdf" ? c.output : c.workspace / "document.pdf";
    if (LocalToolchain::find("soffice") && !isOneOf(c.extension, {"md", "markdown", "txt", "epub", "textclipping"})) {
        office(c.file.url, "pdf", pdf, c.workspace, c.token);
    } else {
        UniversalFormats::textPDF(readText(c.file, c.workspace, c.token), pdf, c.token);
    }
    if (c.target == "pdf")
        return {c.output};
    return native(pageAction(c.target), pdf, c);
}

bool isRichOrClipping(const Conversion& c)
{
    return isOneOf(c.extension, {"rtf", "rtfd", "textclipping"});
}

Paths plainTextDocument(const Conversion& c)
{
    document(readText(c.file, c.workspace, c.token), c.output, c.target, c.workspace, c.token, true);
    return {c.output};
}

Paths directDocument(const Conversion& c)
{
    convertDocument(c.file, c.target, c.output, c.workspace, c.token);
    return {c.output};
}

const std::vector<Route>& routes()
{
    static const std::vector<Route> table{
        {{"image"}, [](const Conversion& c) { return c.target == "pdf"; }, imageToPdf},
        {{"image"}, [](const Conversion& c) { return c.target == "docx"; }, imageToDocx},
        {{"image"}, always, imageToImage},
        {{"pdf"},
         [](const Conversion& c) {
             return isOneOf(c.target, {"png", "jpg"});
         },
         pdfToPages},
        {{"pdf"}, [](const Conversion& c) { return c.target == "pptx"; }, pdfToSlides},
        {{"pdf"}, [](const Conversion& c) { return c.target == "xlsx"; }, pdfToWorkbook},
        {{"pdf"}, always, pdfToDocument},
        {{"video", "audio"}, always, mediaConversion},
        {{"subtitle"}, always, subtitleConversion},
        {{"archive"}, always, archiveConversion},
        {{"spreadsheet"}, isDelimitedTable, delimitedConversion},
        {{"spreadsheet"}, isNumbers, appleOfficeConversion},
        {{"spreadsheet"}, always, officeConversion},
        {{"presentation"}, always, presentationConversion},
        {{"document", "ebook"}, isPages, pagesConversion},
        {{"document", "ebook"}, isRenderedTarget, documentRendering},
        {{"document", "ebook"}, isRichOrClipping, plainTextDocument},
        {{"document", "ebook"}, always, directDocument},
    };
    return table;
}

} // namespace

fs::path conversionOutput(const fs::path& workspace, const std::string& target)
{
    return workspace / ("result." + (target == "gz" ? std::string("tar.gz") : target));
}

Paths convert(const FileInfo& file, const std::string& target, const fs::path& workspace, const channel::Map& options,
              CancellationToken& token)
{
    const Conversion conversion{
        file, target, lowerExtension(file.url), workspace, conversionOutput(workspace, target), options, token};
    for (const Route& route : routes()) {
        const bool kindFits = std::find(route.kinds.begin(), route.kinds.end(), file.kind) != route.kinds.end();
        if (kindFits && route.fits(conversion))
            return route.run(conversion);
    }
    throw ConversionFailure::message(noEngineText);
}

} // namespace sorvane::universal
