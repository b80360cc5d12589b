/*
 * Picks and runs the conversion of one file to a target. A fixed table of routes is tried in
 * order. The first route whose kinds list the file's kind and whose test accepts the file's
 * lower-cased extension and the target is run, and it writes into the job workspace under the name
 * given by conversionOutput. The same table answers which local tools a conversion needs, so the
 * catalog's requirements and the engine's choice of route agree. Routes hand off to the document,
 * media, archive, native and table operations. The Pages route feeds its intermediate DOCX back
 * into convert().
 */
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
    // The extension is held by value, while the other fields refer to convert()'s arguments, so a
    // Conversion must not outlive that call.
    std::string extension; // the file's, lower-cased
    const fs::path& workspace;
    fs::path output;
    const channel::Map& options;
    CancellationToken& token;
};

// What decides the route: the file's lower-cased extension and the target.
struct RouteKey {
    // Views into the Conversion's extension and the target, valid only while those live.
    std::string_view extension;
    std::string_view target;
};

// One row of the routing table: the kinds it serves, whether it fits, what it does and the local
// tools it needs (the catalog's requirement reads them). Rows are tried in order.
struct Route {
    std::vector<std::string_view> kinds;
    bool (*fits)(const RouteKey&);
    Paths (*run)(const Conversion&);
    // Empty for a route that needs no local tool.
    std::vector<std::string_view> tools{};
};

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

bool always(const RouteKey&)
{
    return true;
}

// Sources whose text is read without pandoc (rtfd is a package folder of RTF).
bool isPlainSource(const RouteKey& k)
{
    return isOneOf(k.extension, {"txt", "md", "rtf", "rtfd", "textclipping"});
}

// Targets written without pandoc.
bool isPlainTarget(const RouteKey& k)
{
    return isOneOf(k.target, {"txt", "md", "rtf", "html"});
}

// One of the native PDF or image actions on one file, staged and named in the route's workspace.
Paths native(const std::string& action, const fs::path& input, const Conversion& c, const channel::Map& options = {})
{
    // Wraps the single input as a one-element list for runNative.
    return runNative(action, {input}, c.workspace, options, c.token);
}

std::string pageAction(const std::string& target)
{
    // Any target other than "png" renders as JPEG pages, so "jpg" gives "pdf_jpeg".
    return target == "png" ? "pdf_png" : "pdf_jpeg";
}

// The image as a PNG in the workspace, oriented and without any of the job's options.
fs::path normalizedImage(const Conversion& c)
{
    // A random name keeps repeated calls in one workspace from overwriting each other's image.
    const fs::path png = c.workspace / ("normalized-" + Uuid::random().text() + ".png");
    image(c.file.url, png, {}, {}, c.workspace, c.token);
    return png;
}

bool ocrOption(const channel::Map& options)
{
    const auto it = options.find("ocr");
    // OCR stays on unless the option is present and is a bool set to false. A missing key, or for
    // example a string value, leaves it on.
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
        // Cancellation is checked before each page, so a long document can stop between two
        // renames.
        c.token.check();
        const std::string slide = "slide-" + std::to_string(i + 1) + ".png";
        // Example: the third page becomes slide-3.png and gets the block "# Page 3" followed by
        // that image.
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
    // Text that already reads as a delimited table is used first; only otherwise does pdfTable
    // parse the PDF.
    if (auto rows = delimitedTable(text))
        table = std::move(*rows);
    else
        table = pdfTable(c.file.url, c.token);
    // Fewer than two rows, such as a header alone or nothing at all, fails with the no-table text.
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

bool isDelimitedTable(const RouteKey& k)
{
    return isOneOf(k.extension, {"csv", "tsv"}) && isOneOf(k.target, {"csv", "tsv", "xlsx"});
}

Paths delimitedConversion(const Conversion& c)
{
    // The source separator comes from the extension and the target separator from the target, so
    // csv to tsv reads commas and writes tabs.
    const auto table = UniversalFormats::csv(readUtf8(c.file.url), c.extension == "tsv" ? "\t" : ",");
    if (c.target == "xlsx")
        UniversalFormats::workbook(table, c.output, c.workspace, c.token);
    else
        writeText(c.output, UniversalFormats::delimited(table, c.target == "tsv" ? "\t" : ","));
    return {c.output};
}

bool isNumbers(const RouteKey& k)
{
    return k.extension == "numbers";
}
bool isPages(const RouteKey& k)
{
    return k.extension == "pages";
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
    // Keynote files are exported by the Apple application and every other presentation by the
    // office engine, both first to slides.pdf.
    if (c.extension == "key")
        appleOffice(c.file, "pdf", slides, c.workspace, c.token);
    else
        office(c.file.url, "pdf", slides, c.workspace, c.token);
    // Image targets render the pages of the intermediate PDF; a pdf target simply moves that PDF
    // to the result name.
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
    // Other targets convert the DOCX again as a document. Example: Pages to txt writes pages.docx,
    // which fits no document route before the last one, so directDocument runs and writes the same
    // result.txt.
    return convert(FileInfo{docx, "document", "DOCX"}, c.target, c.workspace, c.options, c.token);
}

bool isRenderedTarget(const RouteKey& k)
{
    return isOneOf(k.target, {"pdf", "png", "jpg"});
}

// Office documents go through the office engine when it is installed; plain texts, and every
// document when it is not, are laid out as a text PDF.
Paths documentRendering(const Conversion& c)
{
    // For a pdf target the PDF is the result itself; for image targets it is the intermediate
    // document.pdf.
    const fs::path pdf = c.target == "pdf" ? c.output : c.workspace / "document.pdf";
    // Decided at run time. When soffice is found, every source outside this list goes through the
    // office engine. Markdown, plain text, EPUB and clippings, and every source when soffice is
    // missing, are laid out from their text.
    if (LocalToolchain::find("soffice") && !isOneOf(c.extension, {"md", "markdown", "txt", "epub", "textclipping"})) {
        office(c.file.url, "pdf", pdf, c.workspace, c.token);
    } else {
        UniversalFormats::textPDF(readText(c.file, c.workspace, c.token), pdf, c.token);
    }
    if (c.target == "pdf")
        return {c.output};
    return native(pageAction(c.target), pdf, c);
}

bool isRichOrClipping(const RouteKey& k)
{
    return isOneOf(k.extension, {"rtf", "rtfd", "textclipping"});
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

// Documents are rendered by the office engine when the source is an office file, else laid out
// from their text; a source that is not plain text is read, and a target that is not plain text
// written, by pandoc.
const std::vector<Route>& routes()
{
    // Order matters: within a kind, narrower tests come first and the catch-all `always` row comes
    // last. Example: a .docx document to pdf fails isPages and then matches the soffice rendering
    // row. A .md to pdf reaches the next row, which needs no tool. An .html to png reaches the
    // rendering row that requires pandoc.
    static const std::vector<Route> table{
        {{"image"}, [](const RouteKey& k) { return k.target == "pdf"; }, imageToPdf, {"magick"}},
        {{"image"}, [](const RouteKey& k) { return k.target == "docx"; }, imageToDocx, {"magick", "pandoc"}},
        {{"image"}, always, imageToImage, {"magick"}},
        {{"pdf"},
         [](const RouteKey& k) {
             return isOneOf(k.target, {"png", "jpg"});
         },
         pdfToPages},
        {{"pdf"}, [](const RouteKey& k) { return k.target == "pptx"; }, pdfToSlides, {"pandoc"}},
        {{"pdf"}, [](const RouteKey& k) { return k.target == "xlsx"; }, pdfToWorkbook},
        {{"pdf"},
         [](const RouteKey& k) {
             // docx and epub need pandoc; every other PDF target, such as txt or md, falls to the
             // next row, which lists no tool.
             return isOneOf(k.target, {"docx", "epub"});
         },
         pdfToDocument,
         {"pandoc"}},
        {{"pdf"}, always, pdfToDocument},
        {{"video", "audio"}, always, mediaConversion, {"ffmpeg"}},
        {{"subtitle"}, always, subtitleConversion},
        {{"archive"}, always, archiveConversion, {"7zz"}},
        {{"spreadsheet"}, isDelimitedTable, delimitedConversion},
        {{"spreadsheet"}, isNumbers, appleOfficeConversion},
        {{"spreadsheet"}, always, officeConversion, {"soffice"}},
        {{"presentation"}, always, presentationConversion, {"soffice"}},
        {{"document", "ebook"}, isPages, pagesConversion},
        {{"document", "ebook"},
         [](const RouteKey& k) {
             // Only office sources report soffice as a requirement, though documentRendering
             // itself falls back to a text PDF when soffice is missing.
             return isRenderedTarget(k) && isOneOf(k.extension, {"docx", "odt"});
         },
         documentRendering,
         {"soffice"}},
        {{"document", "ebook"},
         [](const RouteKey& k) { return isRenderedTarget(k) && isPlainSource(k); },
         documentRendering},
        {{"document", "ebook"}, isRenderedTarget, documentRendering, {"pandoc"}},
        {{"document", "ebook"},
         [](const RouteKey& k) { return isRichOrClipping(k) && isPlainTarget(k); },
         plainTextDocument},
        {{"document", "ebook"}, isRichOrClipping, plainTextDocument, {"pandoc"}},
        {{"document", "ebook"}, [](const RouteKey& k) { return isPlainSource(k) && isPlainTarget(k); }, directDocument},
        {{"document", "ebook"}, always, directDocument, {"pandoc"}},
    };
    return table;
}

const Route* routeFor(std::string_view kind, const RouteKey& key)
{
    for (const Route& route : routes()) {
        // A route is taken only when its kinds hold the file's kind; its fits test is not called
        // otherwise.
        const bool kindFits = std::find(route.kinds.begin(), route.kinds.end(), kind) != route.kinds.end();
        if (kindFits && route.fits(key))
            return &route;
    }
    // With no route, convert() fails with the no-engine text and conversionTools() returns
    // nothing.
    return nullptr;
}

} // namespace

fs::path conversionOutput(const fs::path& workspace, const std::string& target)
{
    // Every conversion writes the fixed name result.<target>; a "gz" target is written as
    // result.tar.gz.
    return workspace / ("result." + (target == "gz" ? std::string("tar.gz") : target));
}

Paths convert(const FileInfo& file, const std::string& target, const fs::path& workspace, const channel::Map& options,
              CancellationToken& token)
{
    const Conversion conversion{
        file, target, lowerExtension(file.url), workspace, conversionOutput(workspace, target), options, token};
    if (const Route* route = routeFor(file.kind, {conversion.extension, target}))
        return route->run(conversion);
    throw ConversionFailure::message(noEngineText);
}

std::optional<std::vector<std::string>> conversionTools(const std::string& kind, const std::string& source,
                                                        const std::string& target)
{
    // Empty when no route fits. An empty list instead means the fitting route needs no local tool.
    const Route* route = routeFor(kind, {source, target});
    if (!route)
        return std::nullopt;
    return std::vector<std::string>(route->tools.begin(), route->tools.end());
}

std::vector<std::string> routedTools()
{
    std::vector<std::string> tools;
    // Tools are appended route by route without removing duplicates, so "soffice", "magick",
    // "pandoc" and "ffmpeg" each appear more than once.
    for (const Route& route : routes())
        tools.insert(tools.end(), route.tools.begin(), route.tools.end());
    return tools;
}

} // namespace sorvane::universal
