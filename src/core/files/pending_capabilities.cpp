/*
 * Marks catalog capabilities that this build cannot run yet. For each capability without a
 * requirement, it works out the operations that would run for every selected file. If any of them
 * is in the pending set, the capability gets the pending text as its requirement, which makes it
 * unavailable on the wire.
 */
#include "core/files/pending_capabilities.h"

#include "core/tools/local_toolchain.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>

namespace sorvane {

namespace {

// The operations of the universal engine that this build does not have yet.
const std::set<std::string_view> pendingOperations{
    "media",           "tool",     "combined", "image",  "recognize",   "document",
    "convertDocument", "readText", "pdfText",  "office", "appleOffice",
};

constexpr const char* pendingText = "This conversion is not available in this version yet.";

using Operations = std::vector<std::string_view>;

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

// The extension in lower case without the dot: "Report.PDF" gives "pdf".
std::string lowerExtension(const FileInfo& file)
{
    std::string extension = file.url.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The operations that the conversion router runs for a file of this kind and extension, in the
// order of its routes.
Operations conversionOperations(const std::string& kind, const std::string& source, const std::string& target)
{
    if (kind == "image") {
        if (target == "pdf")
            return {"image"};
        if (target == "docx")
            return {"image", "recognize", "document"};
        return {"image"};
    }
    // A PDF converted to png or jpg needs no listed operation, so it is never marked pending here.
    if (kind == "pdf") {
        if (isOneOf(target, {"png", "jpg"}))
            return {};
        if (target == "pptx")
            return {"document"};
        if (target == "xlsx")
            return {"pdfText"};
        return {"pdfText", "document"};
    }
    if (kind == "video" || kind == "audio")
        return {"media"};
    // Subtitles and archives need no listed operation for any target.
    if (kind == "subtitle" || kind == "archive")
        return {};
    if (kind == "spreadsheet") {
        // CSV and TSV converted to each other or to xlsx need no listed operation.
        if (isOneOf(source, {"csv", "tsv"}) && isOneOf(target, {"csv", "tsv", "xlsx"}))
            return {};
        return {source == "numbers" ? "appleOffice" : "office"};
    }
    if (kind == "presentation")
        return {source == "key" ? "appleOffice" : "office"};
    if (kind == "document" || kind == "ebook") {
        if (source == "pages")
            return {"appleOffice", "office", "readText", "document", "convertDocument"};
        if (isOneOf(target, {"pdf", "png", "jpg"})) {
            // Chooses office only when a soffice tool is found and the source is not one of the
            // text-like formats; otherwise readText.
            const bool office = LocalToolchain::find("soffice").has_value() &&
                                !isOneOf(source, {"md", "markdown", "txt", "epub", "textclipping"});
            return {office ? "office" : "readText"};
        }
        if (isOneOf(source, {"rtf", "rtfd", "textclipping"}))
            return {"readText", "document"};
        return {"convertDocument"};
    }
    // Any other kind yields no operations, so it never makes a conversion pending.
    return {};
}

bool needsPending(const Operations& operations)
{
    return std::any_of(operations.begin(), operations.end(),
                       [](std::string_view operation) { return pendingOperations.contains(operation); });
}

bool pending(const FileCapability& capability, const std::vector<FileInfo>& files)
{
    constexpr std::string_view convertPrefix = "convert.";
    // For a conversion the id names the target: "convert.docx" gives "docx". One selected file
    // that needs a pending operation marks the capability for all files, and with no files nothing
    // is marked.
    if (capability.id.starts_with(convertPrefix)) {
        const std::string target = capability.id.substr(convertPrefix.size());
        return std::any_of(files.begin(), files.end(), [&](const FileInfo& file) {
            return needsPending(conversionOperations(file.kind, lowerExtension(file), target));
        });
    }
    if (capability.nativeAction)
        return false; // the native engine runs it
    // A tool without a native action maps to "combined" or "tool", and both are in the pending
    // set, so such a tool is always pending.
    return needsPending({capability.combined ? "combined" : "tool"});
}

} // namespace

void markPendingCapabilities(std::vector<FileCapability>& offer, const std::vector<FileInfo>& files)
{
    for (FileCapability& capability : offer) {
        // A capability that already has a requirement keeps it; the pending text never replaces
        // it.
        if (!capability.requirement && pending(capability, files))
            capability.requirement = pendingText;
    }
}

} // namespace sorvane
