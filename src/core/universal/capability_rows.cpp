/*
 * Builds the catalog's fixed list of capability rows and decides which rows a selection is
 * offered. The conversion rows come first, one per kind and target, and the tool rows follow,
 * grouped by kind. Each row carries a handler that unpacks a CapabilityJob into one call on the
 * conversion router or on a tool operation. The product rows are built once and never change.
 * Tests may add rows through ExtraCapabilityRow, and capabilityRows() appends those after the
 * product rows under a mutex, so every reader sees the product rows first and in table order.
 * tool() runs one named tool on one file straight from these rows.
 */
#include "core/universal/capability_rows.h"

#include "core/base/conversion_failure.h"
#include "core/universal/conversion_router.h"
#include "core/universal/media_operations.h"
#include "core/universal/option_fields.h"
#include "core/universal/tool_operations.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace sorvane::universal {

namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

// The two id prefixes. name() strips whichever one applies by its length, so "convert.webp" gives
// "webp" and "tool.trim" gives "trim".
constexpr std::string_view convertPrefix = "convert.";
constexpr std::string_view toolPrefix = "tool.";

// ---- Handlers ----------------------------------------------------------------------------------

Paths conversion(const CapabilityJob& job)
{
    // Passes the first file and the target name to the router, which picks the route by the file's
    // kind and extension. Single-file handlers like this one read only front(), so the job's span
    // must hold at least one file.
    return convert(job.files.front(), job.name, job.workspace, job.options, job.token);
}

// The metadata report is one file, wrapped into the one-element list that every handler returns.
Paths metadata(const CapabilityJob& job)
{
    return {metadataReport(job.files.front(), job.workspace, job.token)};
}

// Only the file's path reaches the compression, not its kind or the job's options, so the PDF
// compress row has no fields to read.
Paths pdfCompression(const CapabilityJob& job)
{
    return {compressPdf(job.files.front().url, job.workspace, job.token)};
}

// Unlike the image tools, media tools also get the row's extension. The same tool name can then
// serve video rows that end in mp4 and audio rows that end in m4a.
Paths mediaToolRun(const CapabilityJob& job)
{
    return mediaTool(job.files.front(), job.name, job.ext, job.workspace, job.options, job.token);
}

// The image operation picks its work by the tool name alone; the row's extension is not passed.
Paths imageToolRun(const CapabilityJob& job)
{
    return {imageTool(job.files.front(), job.name, job.workspace, job.options, job.token)};
}

// Combining handlers pass every file of the span, in selection order, to one call, and return its
// list of results as it is.
Paths pdfFromImages(const CapabilityJob& job)
{
    return createPdf({job.files.begin(), job.files.end()}, job.workspace, job.token);
}

Paths collageRun(const CapabilityJob& job)
{
    return collage({job.files.begin(), job.files.end()}, job.workspace, job.token);
}

Paths joinRun(const CapabilityJob& job)
{
    return join({job.files.begin(), job.files.end()}, job.workspace, job.token);
}

// The PDF page tools run as their native action, which the palette and the command line start
// directly; the catalog's engine does not carry them out.
Paths byNativeAction(const CapabilityJob&)
{
    // Any job that reaches here fails with the unsupported-tool text. These rows exist for the
    // offer and for the nativeAction name they carry.
    throw ConversionFailure::message(unsupportedToolText);
}

// ---- Texts -------------------------------------------------------------------------------------

constexpr const char* pdfTextWarning =
    "Text reconstruction: columns, tables and original layout may change. Scanned pages use local OCR; review the "
    "result.";
constexpr const char* pdfSlidesWarning =
    "One rasterized PDF page per slide. Appearance is retained as an image; slide text is not editable.";
constexpr const char* pdfTableWarning = "Experimental table extraction only. Requires consistently delimited "
                                        "rows; arbitrary PDF layouts are not spreadsheets.";
constexpr const char* imageOcrWarning = "Tesseract OCR exports recognized text. The image layout is not reconstructed.";
// Added to the warning of every conversion to a format without transparency.
constexpr const char* transparencyWarning =
    " Transparent areas are filled with white. Lossy formats can change quality.";
constexpr const char* compressWarning =
    "Compression can change quality. Some already optimized files may not get smaller.";
constexpr const char* redactWarning = "Permanently replaces pixels in the output. Review the entire result "
                                      "before sharing; metadata may need separate removal.";
constexpr const char* joinWarning = "Re-encodes clips to consistent dimensions and frame rate, preserving "
                                    "audio. Clips without audio receive a silent track.";

// ---- Rows --------------------------------------------------------------------------------------

// The title a target gets unless it has one of its own: the target in upper case.
std::string upper(std::string text)
{
    // Each character goes through unsigned char, because std::toupper is undefined for negative
    // char values.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string titleOfTarget(const std::string& target)
{
    // Targets whose display title is not simply their upper-case form. A linear scan is enough for
    // eight entries.
    static const std::vector<std::pair<std::string, std::string>> titles{
        {"jpg", "JPEG"},    {"docx", "Word"},      {"pptx", "PowerPoint"}, {"xlsx", "Excel"},
        {"md", "Markdown"}, {"txt", "Plain text"}, {"gz", "GZIP"},         {"pdf", "PDF"},
    };
    // Example: "docx" gives "Word", while "webp" is not listed and falls through to "WEBP".
    for (const auto& [name, title] : titles)
        if (name == target)
            return title;
    return upper(target);
}

// A conversion of files of one kind to a target; its tools are those of the route that fits.
CapabilityRow to(const std::string& kind, const std::string& target, std::vector<OptionField> fields = {},
                 std::string warning = {})
{
    // These three targets keep no transparency, so their warning gains the transparency text. A
    // row with no warning of its own then starts with that text's leading space, as the row's
    // warning field allows.
    if (target == "jpg" || target == "bmp" || target == "heic")
        warning += transparencyWarning;
    // Every conversion row is offered for any number of files, and its tools list stays empty: the
    // offer reads the needed tools from the route that fits each file. A "gz" target shows
    // "tar.gz", which matches the result name the router writes.
    return CapabilityRow{.id = "convert." + target,
                         .kinds = {kind},
                         .selection = Selection::any,
                         .title = titleOfTarget(target),
                         .ext = target == "gz" ? "tar.gz" : target,
                         .fields = std::move(fields),
                         .warning = std::move(warning),
                         .handler = conversion};
}

std::vector<CapabilityRow> conversionRows()
{
    // One list per shared field, copied into each row that uses it. Only the PDF text and table
    // targets ask about OCR.
    const std::vector<OptionField> quality{fields::formatQuality};
    const std::vector<OptionField> ocr{fields::ocr};
    // Within each kind, the order here is the order of the offer. A row with no fields, such as
    // pdf to jpg, offers no options.
    return {
        to("image", "jpg", quality),
        to("image", "png", quality),
        to("image", "webp", quality),
        to("image", "heic", quality),
        to("image", "tiff", quality),
        to("image", "avif", quality),
        to("image", "bmp", quality),
        to("image", "pdf", quality),
        to("image", "docx", quality, imageOcrWarning),

        to("pdf", "docx", ocr, pdfTextWarning),
        to("pdf", "pptx", {}, pdfSlidesWarning),
        to("pdf", "xlsx", ocr, pdfTableWarning),
        to("pdf", "jpg"),
        to("pdf", "png"),
        to("pdf", "epub", ocr, pdfTextWarning),
        to("pdf", "txt", ocr, pdfTextWarning),
        to("pdf", "md", ocr, pdfTextWarning),

        to("video", "mp4", quality),
        to("video", "mov", quality),
        to("video", "gif", quality),
        to("video", "m4a", quality),
        to("video", "mp3", quality),

        to("audio", "mp3", quality),
        to("audio", "m4a", quality),
        to("audio", "wav", quality),
        to("audio", "flac", quality),
        to("audio", "ogg", quality),
        to("audio", "opus", quality),
        to("audio", "aiff", quality),

        to("document", "pdf"),
        to("document", "docx"),
        to("document", "txt"),
        to("document", "md"),
        to("document", "html"),
        to("document", "epub"),
        to("document", "png"),
        to("document", "jpg"),
        to("document", "rtf"),
        to("document", "odt"),

        to("presentation", "pdf"),
        to("presentation", "jpg"),
        to("presentation", "png"),

        to("ebook", "pdf"),
        to("ebook", "docx"),
        to("ebook", "txt"),
        to("ebook", "md"),
        to("ebook", "html"),

        to("spreadsheet", "xlsx"),
        to("spreadsheet", "ods"),
        to("spreadsheet", "csv"),
        to("spreadsheet", "tsv"),
        to("spreadsheet", "pdf"),

        to("subtitle", "srt"),
        to("subtitle", "vtt"),
        to("subtitle", "txt"),

        to("archive", "zip"),
        to("archive", "tar"),
        to("archive", "gz"),
    };
}

// Tools, grouped by the kind they serve, each kind's rows in offer order. For several files the
// rows marked `several` or `any` are offered.
std::vector<CapabilityRow> toolRows()
{
    using namespace fields;
    // Named once, so each row copies the same single-tool list. The catalog probes these tools on
    // every offer.
    const std::vector<std::string> magick{"magick"};
    const std::vector<std::string> ffmpeg{"ffmpeg"};
    // Several ids repeat across kinds (compress, metadata, crop, split, trim, redact), and each
    // row carries its own extension, fields and handler. A row that sets no selection defaults to
    // any, so every audio tool and the image compress, metadata and crop rows are offered for one
    // file or many.
    return {
        // Images
        {.id = "tool.compress",
         .kinds = {"image"},
         .title = "Compress",
         .ext = "png",
         .fields = {compressQuality},
         .tools = magick,
         .warning = compressWarning,
         .handler = imageToolRun},
        {.id = "tool.metadata", .kinds = {"image"}, .title = "Metadata", .ext = "json", .handler = metadata},
        {.id = "tool.edit",
         .kinds = {"image"},
         .selection = Selection::one,
         .title = "Edit",
         .ext = "png",
         .fields = {maxDimension, rotation},
         .tools = magick,
         .handler = imageToolRun},
        {.id = "tool.annotate",
         .kinds = {"image"},
         .selection = Selection::one,
         .title = "Annotate",
         .ext = "png",
         .fields = {color, annotation, annotateX, annotateY},
         .tools = magick,
         .handler = imageToolRun},
        {.id = "tool.background",
         .kinds = {"image"},
         .selection = Selection::one,
         .title = "Add background",
         .ext = "png",
         .fields = {color},
         .tools = magick,
         .handler = imageToolRun},
        {.id = "tool.crop",
         .kinds = {"image"},
         .title = "Crop",
         .ext = "png",
         .fields = {imageX, imageY, imageWidth, imageHeight},
         .tools = magick,
         .handler = imageToolRun},
        {.id = "tool.redact",
         .kinds = {"image"},
         .selection = Selection::one,
         .title = "Redact",
         .ext = "png",
         .fields = {imageX, imageY, imageWidth, imageHeight},
         .tools = magick,
         .warning = redactWarning,
         .handler = imageToolRun},
        {.id = "tool.create_pdf",
         .kinds = {"image"},
         .selection = Selection::several,
         .title = "Create PDF",
         .ext = "pdf",
         .tools = magick,
         .combined = true,
         .handler = pdfFromImages},
        {.id = "tool.collage",
         .kinds = {"image"},
         .selection = Selection::several,
         .title = "Collage",
         .ext = "png",
         .tools = magick,
         .combined = true,
         .handler = collageRun},

        // PDFs
        {.id = "tool.compress",
         .kinds = {"pdf"},
         .selection = Selection::one,
         .title = "Compress",
         .ext = "pdf",
         .tools = {"qpdf"},
         .warning = compressWarning,
         .handler = pdfCompression},
        {.id = "tool.metadata",
         .kinds = {"pdf"},
         .selection = Selection::one,
         .title = "Metadata",
         .ext = "json",
         .handler = metadata},
        {.id = "tool.split",
         .kinds = {"pdf"},
         .selection = Selection::one,
         .title = "Split",
         .ext = "pdf",
         .nativeAction = "split_pdf",
         .handler = byNativeAction},
        {.id = "tool.organize",
         .kinds = {"pdf"},
         .selection = Selection::one,
         .title = "Organize pages",
         .ext = "pdf",
         .nativeAction = "edit_pdf",
         .handler = byNativeAction},
        {.id = "tool.rotate",
         .kinds = {"pdf"},
         .selection = Selection::one,
         .title = "Rotate",
         .ext = "pdf",
         .nativeAction = "rotate_pdf",
         .handler = byNativeAction},
        {.id = "tool.merge",
         .kinds = {"pdf"},
         .selection = Selection::several,
         .title = "Merge PDFs",
         .ext = "pdf",
         .nativeAction = "merge_pdf",
         .handler = byNativeAction},

        // Videos
        {.id = "tool.compress",
         .kinds = {"video"},
         .selection = Selection::one,
         .title = "Compress",
         .ext = "mp4",
         .fields = {compressQuality},
         .tools = ffmpeg,
         .warning = compressWarning,
         .handler = mediaToolRun},
        {.id = "tool.metadata",
         .kinds = {"video"},
         .selection = Selection::one,
         .title = "Metadata",
         .ext = "json",
         .handler = metadata},
        {.id = "tool.mute",
         .kinds = {"video"},
         .selection = Selection::one,
         .title = "Mute",
         .ext = "mp4",
         .tools = ffmpeg,
         .handler = mediaToolRun},
        {.id = "tool.trim",
         .kinds = {"video"},
         .selection = Selection::one,
         .title = "Trim",
         .ext = "mp4",
         .fields = {start, end},
         .tools = ffmpeg,
         .handler = mediaToolRun},
        {.id = "tool.crop",
         .kinds = {"video"},
         .selection = Selection::one,
         .title = "Crop",
         .ext = "mp4",
         .fields = {videoX, videoY, videoWidth, videoHeight},
         .tools = ffmpeg,
         .handler = mediaToolRun},
        {.id = "tool.speed",
         .kinds = {"video"},
         .selection = Selection::one,
         .title = "Speed",
         .ext = "mp4",
         .fields = {speed},
         .tools = ffmpeg,
         .handler = mediaToolRun},
        {.id = "tool.snapshot",
         .kinds = {"video"},
         .selection = Selection::one,
         .title = "Snapshot",
         .ext = "png",
         .fields = {snapshotTime},
         .tools = ffmpeg,
         .handler = mediaToolRun},
        {.id = "tool.split",
         .kinds = {"video"},
         .selection = Selection::one,
         .title = "Split",
         .ext = "mp4",
         .fields = {segmentSeconds},
         .tools = ffmpeg,
         .handler = mediaToolRun},
        {.id = "tool.redact",
         .kinds = {"video"},
         .selection = Selection::one,
         .title = "Redact",
         .ext = "mp4",
         .fields = {videoX, videoY, videoWidth, videoHeight},
         .tools = ffmpeg,
         .warning = redactWarning,
         .handler = mediaToolRun},
        {.id = "tool.join",
         .kinds = {"video"},
         .selection = Selection::several,
         .title = "Join videos",
         .ext = "mp4",
         .tools = ffmpeg,
         .warning = joinWarning,
         .combined = true,
         .handler = joinRun},

        // Audio: one list for any number of files
        {.id = "tool.compress",
         .kinds = {"audio"},
         .title = "Compress",
         .ext = "m4a",
         .fields = {compressQuality},
         .tools = ffmpeg,
         .warning = compressWarning,
         .handler = mediaToolRun},
        {.id = "tool.metadata", .kinds = {"audio"}, .title = "Metadata", .ext = "json", .handler = metadata},
        {.id = "tool.normalize",
         .kinds = {"audio"},
         .title = "Normalize",
         .ext = "m4a",
         .tools = ffmpeg,
         .handler = mediaToolRun},
        {.id = "tool.visualize",
         .kinds = {"audio"},
         .title = "Visualize",
         .ext = "png",
         .tools = ffmpeg,
         .handler = mediaToolRun},
        {.id = "tool.trim",
         .kinds = {"audio"},
         .title = "Trim",
         .ext = "m4a",
         .fields = {start, end},
         .tools = ffmpeg,
         .handler = mediaToolRun},
        {.id = "tool.channels",
         .kinds = {"audio"},
         .title = "Channels",
         .ext = "m4a",
         .fields = {channels},
         .tools = ffmpeg,
         .handler = mediaToolRun},
        {.id = "tool.bleep",
         .kinds = {"audio"},
         .title = "Bleep",
         .ext = "m4a",
         .fields = {start, end},
         .tools = ffmpeg,
         .handler = mediaToolRun},
    };
}

// Conversions first, then tools, built on the first call. Initializing a function-local static is
// thread-safe, and the list is never changed afterwards.
const std::vector<CapabilityRow>& productRows()
{
    static const std::vector<CapabilityRow> rows = [] {
        std::vector<CapabilityRow> all = conversionRows();
        // toolRows() returns a temporary, so its rows are moved rather than copied.
        for (auto& row : toolRows())
            all.push_back(std::move(row));
        return all;
    }();
    return rows;
}

// extraMutex guards extraRows, the rows that tests add. Product rows need no lock because nothing
// changes them after they are built.
std::mutex extraMutex;
std::vector<CapabilityRow> extraRows;

} // namespace

bool CapabilityRow::isConversion() const
{
    return id.starts_with(convertPrefix);
}

std::string CapabilityRow::name() const
{
    // An id with neither prefix is still cut by the length of "tool.".
    return id.substr(isConversion() ? convertPrefix.size() : toolPrefix.size());
}

bool CapabilityRow::offeredFor(const std::string& kind, std::size_t fileCount) const
{
    // A row is never offered for a kind it does not list, whatever the file count.
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
        return false;
    // Example: with two files, a `one` row is dropped while `several` and `any` rows are kept.
    // With zero files only `any` rows pass.
    switch (selection) {
    case Selection::one:
        return fileCount == 1;
    case Selection::several:
        return fileCount > 1;
    case Selection::any:
        return true;
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

std::vector<CapabilityRow> capabilityRows()
{
    // Each call returns a fresh copy, so a caller may keep it while tests add or remove rows. The
    // lock covers only the copying of the extra rows.
    std::vector<CapabilityRow> rows = productRows();
    std::lock_guard lock(extraMutex);
    rows.insert(rows.end(), extraRows.begin(), extraRows.end());
    return rows;
}

// The id is kept because the row itself is moved into the shared list.
ExtraCapabilityRow::ExtraCapabilityRow(CapabilityRow row) : id_(row.id)
{
    std::lock_guard lock(extraMutex);
    extraRows.push_back(std::move(row));
}

ExtraCapabilityRow::~ExtraCapabilityRow()
{
    std::lock_guard lock(extraMutex);
    // Removes every extra row with this id, not only the one this object added.
    std::erase_if(extraRows, [&](const CapabilityRow& row) { return row.id == id_; });
}

// Runs the tool named toolID on a single file directly, without going through the catalog's offer.
std::vector<fs::path> tool(const FileInfo& file, const std::string& toolID, const fs::path& workspace,
                           const channel::Map& options, CancellationToken& token)
{
    const std::string id = std::string(toolPrefix) + toolID;
    // The first row with this id that is offered for the file's kind and a count of one wins, so
    // `several` rows such as Collage or Join never match here. The job's span views just this one
    // file.
    for (const CapabilityRow& row : capabilityRows()) {
        if (row.id == id && row.offeredFor(file.kind, 1))
            return row.handler({{&file, 1}, toolID, row.ext, workspace, options, token});
    }
    // For an image with no matching row, the name is still passed unchanged to the image
    // operations.
    if (file.kind == "image")
        return {imageTool(file, toolID, workspace, options, token)};
    // Any other kind without a matching row fails with the unsupported-tool text.
    throw ConversionFailure::message(unsupportedToolText);
}

} // namespace sorvane::universal
