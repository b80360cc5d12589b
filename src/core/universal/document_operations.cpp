#include "core/universal/document_operations.h"

#include "core/base/conversion_failure.h"
#include "core/formats/clipping_text.h"
#include "core/platform/rich_text.h"
#include "core/platform/uuid.h"
#include "core/universal/document_invocations.h"
#include "core/universal/office_profile.h"
#include "core/universal/text_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace sorvane::universal {
namespace {

std::filesystem::path uniqueFile(const std::filesystem::path& workspace, std::string_view prefix,
                                 std::string_view suffix)
{
    return workspace / (std::string(prefix) + Uuid::random().text() + std::string(suffix));
}

// A new folder; an existing one is an error, as is a missing parent.
void makeFolder(const std::filesystem::path& folder)
{
    if (::mkdir(folder.c_str(), 0755) != 0)
        throw std::system_error(errno, std::generic_category(), folder.string());
}

} // namespace

void document(const std::string& text, const std::filesystem::path& output, const std::string& format,
              const std::filesystem::path& workspace, CancellationToken& token, bool plain)
{
    if (format == "txt")
        return writeText(output, text);
    if (format == "md" && plain)
        return writeText(output, plainMarkdownFile(text));
    if (format == "rtf")
        return writeText(output, rtfFromPlainText(text));
    if (format == "html" && plain)
        return writeText(output, plainHtml(text));
    std::filesystem::path source = uniqueFile(workspace, "document-", ".md");
    writeText(source, markdownSource(text, plain));
    ToolPaths names(workspace);
    execute(pandocWrite(names(source), names(output), format), names, token);
}

void convertDocument(const FileInfo& file, const std::string& target, const std::filesystem::path& output,
                     const std::filesystem::path& workspace, CancellationToken& token)
{
    ToolPaths names(workspace);
    execute(pandocConvert(names(file.url), conversionReader(lowerExtension(file.url)), names(output), target), names,
            token);
}

std::string readText(const FileInfo& file, const std::filesystem::path& workspace, CancellationToken& token)
{
    const std::string extension = lowerExtension(file.url);
    if (extension == "txt" || extension == "md" || extension == "markdown")
        return readUtf8(file.url);
    if (extension == "rtf") {
        auto bytes = readBytes(file.url);
        return plainTextFromRtf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    if (extension == "rtfd")
        return plainTextFromRtfd(file.url);
    if (extension == "textclipping")
        return clippingText(file.url);
    std::filesystem::path extracted = uniqueFile(workspace, "extracted-", ".txt");
    ToolPaths names(workspace);
    execute(pandocConvert(names(file.url), textReader(extension), names(extracted), "plain"), names, token);
    return readUtf8(extracted);
}

void office(const std::filesystem::path& input, const std::string& target, const std::filesystem::path& output,
            const std::filesystem::path& workspace, CancellationToken& token)
{
    std::filesystem::path folder = workspace / ("office-" + Uuid::random().text());
    makeFolder(folder);
    ToolPaths names(workspace);
    const std::filesystem::path named = names(input);
    execute(officeInvocation(named, target, names(folder), officeProfile(workspace)), names, token);
    // The office engine names its result after the name it was given.
    std::filesystem::path result = folder / (named.stem().string() + "." + officeResultExtension(target));
    std::error_code error;
    if (!std::filesystem::exists(result, error))
        throw ConversionFailure::message(officeExportText);
    std::filesystem::rename(result, output);
}

void appleOffice(const FileInfo& file, const std::string& target, const std::filesystem::path& output,
                 const std::filesystem::path& workspace, CancellationToken& token)
{
    AppleExport exported = appleExport(lowerExtension(file.url), target, output, workspace);
    std::filesystem::path script = workspace / "export.applescript";
    writeText(script, appleScript(exported));
    execute(osascriptInvocation(script, file.url, exported.exportFile), workspace, token);
    if (exported.exportFile != output)
        office(exported.exportFile, target, output, workspace, token);
}

} // namespace sorvane::universal
