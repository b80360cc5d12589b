/*
 * Decides which conversions and tools to offer for a selection of inspected files. Each offer is a
 * FileCapability with an id, title, output extension, summary, unmet requirement, warning and
 * option fields. formats() keeps only the target extensions that every selected file's kind lists.
 * tools() offers tools only when all files share one kind, and it swaps in a multi-file list for
 * larger selections. Static tables hold the data. requirement() probes installed programs through
 * LocalToolchain, and application bundles in a folder that ApplicationsFolderOverride can replace
 * under a mutex.
 */
#include "core/files/capability_catalog.h"

#include "core/tools/local_toolchain.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>

namespace sorvane {

namespace {

using Names = std::vector<std::string>;

// ---- Tables ------------------------------------------------------------------------------------

// Target extensions offered for a file of each kind, in display order.
const std::map<std::string, Names, std::less<>>& targets()
{
    // A function-local static is built once, on first use, even with several threads. std::less<>
    // lets find() take a string_view without building a string.
    static const std::map<std::string, Names, std::less<>> table{
        {"image", {"jpg", "png", "webp", "heic", "tiff", "avif", "bmp", "pdf", "docx"}},
        {"pdf", {"docx", "pptx", "xlsx", "jpg", "png", "epub", "txt", "md"}},
        {"video", {"mp4", "mov", "gif", "m4a", "mp3"}},
        {"audio", {"mp3", "m4a", "wav", "flac", "ogg", "opus", "aiff"}},
        {"document", {"pdf", "docx", "txt", "md", "html", "epub", "png", "jpg", "rtf", "odt"}},
        {"presentation", {"pdf", "jpg", "png"}},
        {"ebook", {"pdf", "docx", "txt", "md", "html"}},
        {"spreadsheet", {"xlsx", "ods", "csv", "tsv", "pdf"}},
        {"subtitle", {"srt", "vtt", "txt"}},
        {"archive", {"zip", "tar", "gz"}},
    };
    return table;
}

// Tools offered for one file of each kind; other kinds have none.
const std::map<std::string, Names, std::less<>>& singleFileTools()
{
    // A kind absent here gets an empty list through namesFor(), so tools() offers nothing for it.
    static const std::map<std::string, Names, std::less<>> table{
        {"image", {"compress", "metadata", "edit", "annotate", "background", "crop", "redact"}},
        {"pdf", {"compress", "metadata", "split", "organize", "rotate"}},
        {"video", {"compress", "metadata", "mute", "trim", "crop", "speed", "snapshot", "split", "redact"}},
        {"audio", {"compress", "metadata", "normalize", "visualize", "trim", "channels", "bleep"}},
    };
    return table;
}

// Replacements of the single-file list for a selection of several files.
const std::map<std::string, Names, std::less<>>& severalFileTools()
{
    // Used only when more than one file is selected and the kind has a row here. Audio has no row,
    // so a multi-file audio selection keeps the single-file list.
    static const std::map<std::string, Names, std::less<>> table{
        {"image", {"compress", "metadata", "crop", "create_pdf", "collage"}},
        {"pdf", {"merge"}},
        {"video", {"join"}},
    };
    return table;
}

// Titles of targets and tools; other names get a title made from the name itself.
const std::map<std::string, std::string, std::less<>>& labels()
{
    // Names missing here fall back in titleOf(). Targets become upper case, so "png" becomes
    // "PNG". Tools get a capital first letter, so "crop" becomes "Crop".
    static const std::map<std::string, std::string, std::less<>> table{
        {"jpg", "JPEG"},
        {"docx", "Word"},
        {"pptx", "PowerPoint"},
        {"xlsx", "Excel"},
        {"md", "Markdown"},
        {"txt", "Plain text"},
        {"gz", "GZIP"},
        {"background", "Add background"},
        {"organize", "Organize pages"},
        {"pdf", "PDF"},
        {"collage", "Collage"},
        {"create_pdf", "Create PDF"},
        {"merge", "Merge PDFs"},
        {"join", "Join videos"},
    };
    return table;
}

// PDF tools carried out by the native engine.
const std::map<std::string, std::string, std::less<>>& pdfNativeActions()
{
    // tools() attaches these as nativeAction only for kind pdf. The other PDF tools, compress and
    // metadata, get none.
    static const std::map<std::string, std::string, std::less<>> table{
        {"split", "split_pdf"},
        {"organize", "edit_pdf"},
        {"rotate", "rotate_pdf"},
        {"merge", "merge_pdf"},
    };
    return table;
}

// An option field of a tool; `onlyKind` and `exceptKind` narrow it to files of one kind.
struct ToolField {
    Names tools;
    OptionField field;
    // Empty means any kind; otherwise the field applies only when the selection's kind equals it.
    std::string onlyKind;
    // Empty means no exclusion; a kind equal to it drops the field.
    std::string exceptKind;
};

const std::vector<ToolField>& toolFields()
{
    // fieldsOfTool() walks these rows in order, so a tool's fields appear in row order. One row
    // can serve several tools; for example, the rectangle rows serve both crop and redact.
    static const std::vector<ToolField> table{
        {{"compress"}, CapabilityCatalog::field("quality", "Quality (0.1–1)", 0.75, "number", 0.1, 1), "", "pdf"},
        {{"crop", "redact"}, CapabilityCatalog::field("x", "Left (pixels)", 0, "number"), "", ""},
        {{"crop", "redact"}, CapabilityCatalog::field("y", "Top (pixels)", 0, "number"), "", ""},
        {{"crop", "redact"}, CapabilityCatalog::field("width", "Width (pixels)", 100, "number"), "", ""},
        {{"crop", "redact"}, CapabilityCatalog::field("height", "Height (pixels)", 100, "number"), "", ""},
        {{"trim", "bleep"}, CapabilityCatalog::field("start", "Start (seconds)", 0, "number"), "", ""},
        {{"trim", "bleep"}, CapabilityCatalog::field("end", "End (seconds)", 5, "number"), "", ""},
        {{"speed"}, CapabilityCatalog::field("speed", "Playback speed (0.25–4)", 1.5, "number", 0.25, 4), "", ""},
        {{"snapshot"}, CapabilityCatalog::field("start", "Time (seconds)", 0, "number"), "", ""},
        {{"split"}, CapabilityCatalog::field("seconds", "Segment length (seconds)", 30, "number"), "video", ""},
        {{"channels"}, CapabilityCatalog::field("channels", "Channels (1 or 2)", 1, "number", 1, 2), "", ""},
        {{"background", "annotate"}, CapabilityCatalog::field("color", "Color (#RRGGBB)", "#FFFFFF", "text"), "", ""},
        {{"annotate"}, CapabilityCatalog::field("text", "Annotation", "Note", "text"), "", ""},
        {{"annotate"}, CapabilityCatalog::field("x", "Left (pixels)", 20, "number"), "", ""},
        {{"annotate"}, CapabilityCatalog::field("y", "Top (pixels)", 20, "number"), "", ""},
        {{"edit"}, CapabilityCatalog::field("maxDimension", "Maximum dimension (pixels)", 1600, "number"), "", ""},
        {{"edit"}, CapabilityCatalog::field("rotation", "Rotation (0, 90, 180, 270)", 0, "number"), "", ""},
    };
    return table;
}

// iWork sources need their application: extension, bundle name, requirement text.
struct IWorkApplication {
    std::string_view source;
    std::string_view bundle;
    std::string_view requirement;
};

// requirement() checks these by source extension before any kind rule. A matching source needs
// only its bundle in applicationsFolder().
constexpr IWorkApplication iWorkApplications[] = {
    {"pages", "Pages.app", "Requires Apple Pages, which is not installed."},
    {"key", "Keynote.app", "Requires Apple Keynote, which is not installed."},
    {"numbers", "Numbers.app", "Requires Apple Numbers, which is not installed."},
};

constexpr std::string_view pdfTextWarning =
    "Text reconstruction: columns, tables and original layout may change. Scanned pages use local OCR; review the "
    "result.";
constexpr std::string_view pdfSlidesWarning =
    "One rasterized PDF page per slide. Appearance is retained as an image; slide text is not editable.";
constexpr std::string_view pdfTableWarning = "Experimental table extraction only. Requires consistently delimited "
                                             "rows; arbitrary PDF layouts are not spreadsheets.";
constexpr std::string_view imageOcrWarning =
    "Tesseract OCR exports recognized text. The image layout is not reconstructed.";
// Begins with a space because formatWarning() appends it to another warning and then trims the
// result.
constexpr std::string_view transparencyWarning =
    " Transparent areas are filled with white. Lossy formats can change quality.";
constexpr std::string_view officeEngineWarning =
    " Export fidelity depends on the local office engine. Review fonts, formulas and page layout.";
constexpr std::string_view compressWarning =
    "Compression can change quality. Some already optimized files may not get smaller.";
constexpr std::string_view redactWarning = "Permanently replaces pixels in the output. Review the entire result "
                                           "before sharing; metadata may need separate removal.";
constexpr std::string_view joinWarning = "Re-encodes clips to consistent dimensions and frame rate, preserving "
                                         "audio. Clips without audio receive a silent track.";

constexpr std::string_view magickRequirement = "Requires local ImageMagick (magick).";
constexpr std::string_view ffmpegRequirement = "Requires local ffmpeg.";
constexpr std::string_view qpdfRequirement = "Requires local qpdf.";

// ---- Helpers -----------------------------------------------------------------------------------

std::mutex applicationsMutex;
// Empty while no ApplicationsFolderOverride is alive. It is read and written only with
// applicationsMutex held.
std::optional<std::filesystem::path> applicationsOverride;

template <typename Range>
bool contains(const Range& range, std::string_view value)
{
    // Works on any range whose elements compare with a string_view, whether tables of strings or
    // initializer lists.
    return std::find(std::begin(range), std::end(range), value) != std::end(range);
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> set)
{
    return contains(set, value);
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string capitalized(std::string text)
{
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string trimmed(std::string_view text)
{
    // Strips spaces only, which is the separator the appended warnings start with. An empty or
    // all-space text gives an empty string.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// Lower-case extension of a file, without the point.
std::string extensionOf(const FileInfo& file)
{
    // extension() keeps the point and only the last suffix, so "a.tar.gz" gives "gz". A file
    // without a suffix gives an empty string.
    std::string ext = file.url.extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    return lower(std::move(ext));
}

const Names& namesFor(const std::map<std::string, Names, std::less<>>& table, std::string_view kind)
{
    // Unknown kinds get a reference to this static empty list, which outlives every call.
    static const Names none;
    const auto it = table.find(kind);
    return it == table.end() ? none : it->second;
}

bool found(const std::string& tool)
{
    // Each call asks LocalToolchain again; nothing is remembered here.
    return LocalToolchain::find(tool).has_value();
}

std::string missingToolText(std::string_view tool)
{
    return "Requires local " + std::string(tool) + ". Install it and reselect the file.";
}

// The missing-tool text when `tool` is not installed, nothing when it is.
std::optional<std::string> needs(const std::string& tool)
{
    if (found(tool))
        return std::nullopt;
    return missingToolText(tool);
}

bool bundleExists(std::string_view bundle)
{
    std::error_code error; // an unreadable folder counts as an absent application
    return std::filesystem::exists(CapabilityCatalog::applicationsFolder() / bundle, error);
}

// The warning has up to three parts. The first depends on the source kind and the target. The
// transparency note is added for jpg, bmp and heic. The office-engine note depends on the first
// file's extension. Example: pdf to jpg gets no first part, so only the transparency text remains,
// trimmed of its leading space.
std::string formatWarning(const FileInfo& first, const std::string& target)
{
    std::string warning;
    if (first.kind == "pdf") {
        if (isOneOf(target, {"docx", "md", "txt", "epub"}))
            warning = pdfTextWarning;
        else if (target == "pptx")
            warning = pdfSlidesWarning;
        else if (target == "xlsx")
            warning = pdfTableWarning;
    } else if (first.kind == "image" && target == "docx") {
        warning = imageOcrWarning;
    }
    if (isOneOf(target, {"jpg", "bmp", "heic"}))
        warning += transparencyWarning;
    if (isOneOf(extensionOf(first), {"pages", "key", "numbers", "ppt", "pptx", "xls", "xlsx", "ods"}))
        warning += officeEngineWarning;
    return trimmed(warning);
}

// Order matters. metadata gives json for every kind, and the name checks come before the kind
// checks, so a video snapshot is png rather than mp4. Image tools fall through to png.
std::string toolExtension(const std::string& name, const std::string& kind)
{
    if (name == "metadata")
        return "json";
    if (isOneOf(name, {"snapshot", "visualize", "collage"}))
        return "png";
    if (name == "create_pdf" || kind == "pdf")
        return "pdf";
    if (kind == "video")
        return "mp4";
    if (kind == "audio")
        return "m4a";
    return "png";
}

std::optional<std::string> toolRequirement(const std::string& name, const std::string& kind)
{
    // metadata is exempt from the magick and ffmpeg checks. Among pdf tools, only compress needs
    // qpdf.
    if (kind == "image" && name != "metadata" && !found("magick"))
        return std::string(magickRequirement);
    if ((kind == "video" || kind == "audio") && name != "metadata" && !found("ffmpeg"))
        return std::string(ffmpegRequirement);
    if (kind == "pdf" && name == "compress" && !found("qpdf"))
        return std::string(qpdfRequirement);
    return std::nullopt;
}

// Returns an empty string for any other tool.
std::string toolWarning(const std::string& name)
{
    if (name == "join")
        return std::string(joinWarning);
    if (name == "redact")
        return std::string(redactWarning);
    if (name == "compress")
        return std::string(compressWarning);
    return {};
}

std::vector<OptionField> fieldsOfTool(const std::string& name, const std::string& kind)
{
    std::vector<OptionField> fields;
    // Example: compress on a pdf skips the quality row through exceptKind and gets no fields.
    // split on a video gets seconds; split on a pdf gets none.
    for (const auto& row : toolFields()) {
        if (!contains(row.tools, name))
            continue;
        if (!row.onlyKind.empty() && row.onlyKind != kind)
            continue;
        if (!row.exceptKind.empty() && row.exceptKind == kind)
            continue;
        fields.push_back(row.field);
    }
    return fields;
}

// fallback is taken by value, so callers build it even when a label exists.
std::string titleOf(const std::string& name, std::string fallback)
{
    const auto it = labels().find(name);
    return it == labels().end() ? fallback : it->second;
}

} // namespace

OptionField CapabilityCatalog::field(std::string key, std::string label, channel::Value defaultValue, std::string type,
                                     std::optional<double> minimum, std::optional<double> maximum)
{
    // minimum and maximum stay empty unless given, as for the text and bool fields.
    return OptionField{std::move(key), std::move(label), std::move(defaultValue), std::move(type), minimum, maximum};
}

std::filesystem::path CapabilityCatalog::applicationsFolder()
{
    // Returns a copy taken under the lock, so a later change of the override does not affect a
    // path already returned.
    std::lock_guard lock(applicationsMutex);
    return applicationsOverride.value_or("/Applications");
}

ApplicationsFolderOverride::ApplicationsFolderOverride(std::filesystem::path folder)
{
    std::lock_guard lock(applicationsMutex);
    // The destructor restores the saved value, so nested overrides unwind correctly only when
    // destroyed in reverse order of creation.
    previous_ = applicationsOverride;
    applicationsOverride = std::move(folder);
}

ApplicationsFolderOverride::~ApplicationsFolderOverride()
{
    std::lock_guard lock(applicationsMutex);
    applicationsOverride = previous_;
}

std::optional<std::string> CapabilityCatalog::requirement(const std::string& kind, const std::string& source,
                                                          const std::string& target)
{
    for (const auto& application : iWorkApplications) {
        if (source == application.source) {
            // A matching iWork source needs nothing else, whatever its kind or target.
            if (bundleExists(application.bundle))
                return std::nullopt;
            return std::string(application.requirement);
        }
    }
    if (kind == "image") {
        // Images need magick for every target, and pandoc as well for docx.
        if (!found("magick"))
            return std::string(magickRequirement);
        return target == "docx" ? needs("pandoc") : std::nullopt;
    }
    if (kind == "pdf")
        return isOneOf(target, {"docx", "pptx", "epub"}) ? needs("pandoc") : std::nullopt;
    if (kind == "video" || kind == "audio")
        return needs("ffmpeg");
    if (kind == "presentation")
        return needs("soffice");
    if (kind == "spreadsheet") {
        // Between csv, tsv and xlsx, a csv or tsv source needs no program. Every other spreadsheet
        // conversion needs soffice.
        if (isOneOf(source, {"csv", "tsv"}) && isOneOf(target, {"csv", "tsv", "xlsx"}))
            return std::nullopt;
        return needs("soffice");
    }
    if (kind == "document" || kind == "ebook") {
        // Checks run in order. A docx or odt source going to pdf, png or jpg needs soffice. Html
        // sources need pandoc. Sources outside the plain list need pandoc, and so do targets
        // outside the plain list. Example: md to html passes every check and needs nothing, while
        // md to epub needs pandoc.
        if (isOneOf(target, {"pdf", "png", "jpg"}) && isOneOf(source, {"docx", "odt"}))
            return needs("soffice");
        if (isOneOf(source, {"html", "htm"}))
            return needs("pandoc");
        if (!isOneOf(source, {"txt", "md", "rtf", "rtfd", "html", "textclipping"}))
            return needs("pandoc");
        if (!isOneOf(target, {"pdf", "png", "jpg", "txt", "md", "rtf", "html"}))
            return needs("pandoc");
        return std::nullopt;
    }
    if (kind == "archive")
        return needs("7zz");
    // Kinds without a rule, such as subtitle, need nothing.
    return std::nullopt;
}

std::vector<FileCapability> CapabilityCatalog::formats(const std::vector<FileInfo>& files)
{
    std::vector<FileCapability> offer;
    if (files.empty())
        return offer;
    const FileInfo& first = files.front();
    // Candidates come from the first file's kind, in table order. A target stays only when every
    // file's kind lists it too. Example: an image with a pdf keeps jpg, png and docx.
    for (const auto& target : namesFor(targets(), first.kind)) {
        const bool common = std::all_of(files.begin(), files.end(), [&](const FileInfo& file) {
            return contains(namesFor(targets(), file.kind), target);
        });
        if (!common)
            continue;
        FileCapability capability;
        capability.id = "convert." + target;
        capability.title = titleOf(target, upper(target));
        // gz is offered as a compressed tar, so its extension becomes tar.gz.
        capability.ext = target == "gz" ? "tar.gz" : target;
        capability.summary = capitalized(first.kind) + " → " + upper(target) + " · offline";
        for (const auto& file : files) {
            // The first file with an unmet requirement decides the text, and the remaining files
            // are not checked.
            capability.requirement = requirement(file.kind, extensionOf(file), target);
            if (capability.requirement)
                break;
        }
        capability.warning = formatWarning(first, target);
        if (isOneOf(first.kind, {"image", "video", "audio"}))
            capability.fields.push_back(field("quality", "Quality (0.1–1)", 0.9, "number", 0.1, 1));
        if (first.kind == "pdf" && !isOneOf(target, {"jpg", "png", "pptx"}))
            capability.fields.push_back(field("ocr", "OCR scanned pages", true, "bool"));
        offer.push_back(std::move(capability));
    }
    return offer;
}

std::vector<std::string> CapabilityCatalog::kinds()
{
    std::vector<std::string> kinds;
    // A std::map iterates in key order, so kinds come out alphabetically, not in the order written
    // in the table.
    for (const auto& [kind, names] : targets())
        kinds.push_back(kind);
    return kinds;
}

std::vector<FileCapability> CapabilityCatalog::tools(const std::vector<FileInfo>& files)
{
    std::vector<FileCapability> offer;
    if (files.empty())
        return offer;
    const std::string& kind = files.front().kind;
    // A mixed selection gets no tools at all.
    if (!std::all_of(files.begin(), files.end(), [&](const FileInfo& file) { return file.kind == kind; }))
        return offer;
    // A pointer, because the several-file list may replace the single-file one. Both lists live in
    // static tables, so the pointer stays valid.
    const Names* names = &namesFor(singleFileTools(), kind);
    if (files.size() > 1) {
        if (const auto it = severalFileTools().find(kind); it != severalFileTools().end())
            names = &it->second;
    }
    for (const auto& name : *names) {
        FileCapability capability;
        capability.id = "tool." + name;
        capability.title = titleOf(name, capitalized(name));
        capability.ext = toolExtension(name, kind);
        capability.summary = capitalized(kind) + " · local operation";
        capability.requirement = toolRequirement(name, kind);
        capability.warning = toolWarning(name);
        capability.fields = fieldsOfTool(name, kind);
        capability.combined = isOneOf(name, {"collage", "join", "create_pdf"});
        if (kind == "pdf") {
            if (const auto it = pdfNativeActions().find(name); it != pdfNativeActions().end())
                capability.nativeAction = it->second;
        }
        offer.push_back(std::move(capability));
    }
    return offer;
}

} // namespace sorvane
