/*
 * Turns text and documents into other formats and reads text out of them, by writing files
 * directly or by running pandoc, soffice or osascript through execute with the workspace's
 * ToolPaths. document writes a few formats itself and hands the rest to pandoc as a Markdown
 * source in the workspace; readText reads plain and rich text itself and has pandoc extract the
 * rest. office runs soffice inside an OfficeFolder, which must live until the result has been
 * moved or copied to output. appleOffice exports through Pages, Numbers or Keynote and passes a
 * Numbers spreadsheet on to office for any target but PDF.
 */
#include "core/universal/document_operations.h"

#include "core/base/conversion_failure.h"
#include "core/formats/clipping_text.h"
#include "core/platform/rich_text.h"
#include "core/platform/unicode_text.h"
#include "core/platform/uuid.h"
#include "core/universal/document_invocations.h"
#include "core/universal/office_profile.h"
#include "core/universal/text_files.h"
#include "core/universal/tool_invocation.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace sorvane::universal {
namespace {

std::filesystem::path uniqueFile(const std::filesystem::path& workspace, std::string_view prefix,
                                 std::string_view suffix)
{
    // A random UUID between prefix and suffix, such as "document-<uuid>.md", keeps repeated calls
    // in one workspace from reusing a file.
    return workspace / (std::string(prefix) + Uuid::random().text() + std::string(suffix));
}

// A new folder; an existing one is an error, as is a missing parent.
void makeFolder(const std::filesystem::path& folder)
{
    // Fails on EEXIST or ENOENT; the errno becomes a system_error that carries the folder's path.
    if (::mkdir(folder.c_str(), 0755) != 0)
        throw std::system_error(errno, std::generic_category(), folder.string());
}

bool isUtf8(const std::string& text)
{
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t start = position;
        // Only a replacement character decoded from a single byte counts as invalid; a genuine
        // U+FFFD in the text takes three bytes, so it passes.
        if (nextUtf8CodePoint(text, position) == replacementCharacter && position - start == 1)
            return false;
    }
    return true;
}

// Where the office engine works: the workspace, or, when the workspace's path is not UTF-8, a
// private folder of the system's temporary folder. The office engine resolves every path it is
// given to its real path and cannot open or write one that is not UTF-8; there it works on a copy
// of the input. The private folder goes away with this.
class OfficeFolder {
public:
    explicit OfficeFolder(const std::filesystem::path& workspace) : path_(workspace)
    {
        if (isUtf8(workspace.string()))
            return;
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-office-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so it gets the string's own writable buffer, which
        // also becomes the folder's path.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), pattern);
        path_ = pattern;
        // Set only after mkdtemp succeeds, so the destructor removes only folders made here.
        owned_ = true;
    }
    ~OfficeFolder()
    {
        if (!owned_)
            return;
        std::error_code ignored;
        // The error_code form keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(path_, ignored);
    }
    // Not copyable, so no two objects remove the same temporary folder.
    OfficeFolder(const OfficeFolder&) = delete;
    OfficeFolder& operator=(const OfficeFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The file the office engine reads: the input, or a copy here under a name it can read.
    std::filesystem::path input(const std::filesystem::path& original) const
    {
        if (!owned_)
            return original;
        // A fresh subfolder per input lets the copy keep the input's link name, which the office
        // engine names its result after, without colliding with an earlier copy.
        const std::filesystem::path folder = uniqueFile(path_, "source-", "");
        makeFolder(folder);
        const std::filesystem::path copy = folder / linkName(original);
        std::filesystem::copy_file(original, copy);
        return copy;
    }

private:
    std::filesystem::path path_;
    bool owned_ = false;
};

} // namespace

void document(const std::string& text, const std::filesystem::path& output, const std::string& format,
              const std::filesystem::path& workspace, CancellationToken& token, bool plain)
{
    // These four cases are written without pandoc; rtf is converted from the text whatever plain
    // says.
    if (format == "txt")
        return writeText(output, text);
    if (format == "md" && plain)
        return writeText(output, plainMarkdownFile(text));
    if (format == "rtf")
        return writeText(output, rtfFromPlainText(text));
    if (format == "html" && plain)
        return writeText(output, plainHtml(text));
    // The Markdown source is written inside the workspace so that pandoc can read it.
    std::filesystem::path source = uniqueFile(workspace, "document-", ".md");
    writeText(source, markdownSource(text, plain));
    ToolPaths names(workspace);
    execute(pandocWrite(names(source), names(output), format), names, token);
}

void convertDocument(const FileInfo& file, const std::string& target, const std::filesystem::path& output,
                     const std::filesystem::path& workspace, CancellationToken& token)
{
    ToolPaths names(workspace);
    execute(pandocConvert(names(file.url), conversionReader(lowerExtension(file.url)), names(output), target,
                          documentTitle(file.url)),
            names, token);
}

std::string readText(const FileInfo& file, const std::filesystem::path& workspace, CancellationToken& token)
{
    const std::string extension = lowerExtension(file.url);
    // These extensions are already text and are read as UTF-8 directly.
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
    // Any other extension is extracted by pandoc to plain text in a unique file, which is then
    // read back.
    std::filesystem::path extracted = uniqueFile(workspace, "extracted-", ".txt");
    ToolPaths names(workspace);
    execute(pandocConvert(names(file.url), textReader(extension), names(extracted), "plain"), names, token);
    return readUtf8(extracted);
}

void office(const std::filesystem::path& input, const std::string& target, const std::filesystem::path& output,
            const std::filesystem::path& workspace, CancellationToken& token)
{
    const OfficeFolder place(workspace);
    // A new folder per call means the only result found by name is this run's.
    std::filesystem::path folder = place.path() / ("office-" + Uuid::random().text());
    makeFolder(folder);
    ToolPaths names(place.path());
    const std::filesystem::path named = names(place.input(input));
    execute(officeInvocation(named, target, names(folder), officeProfile(place.path())), names, token);
    // The office engine names its result after the name it was given.
    std::filesystem::path result = folder / (named.stem().string() + "." + officeResultExtension(target));
    std::error_code error;
    // An error while checking counts as a missing result and fails with the export message.
    if (!std::filesystem::exists(result, error))
        throw ConversionFailure::message(officeExportText);
    // A result in the private folder is copied, not renamed, because that folder is removed when
    // place goes out of scope.
    if (place.path() == workspace)
        std::filesystem::rename(result, output);
    else
        std::filesystem::copy_file(result, output);
}

void appleOffice(const FileInfo& file, const std::string& target, const std::filesystem::path& output,
                 const std::filesystem::path& workspace, CancellationToken& token)
{
    // Only Numbers with a target other than pdf exports to workspace/numbers.xlsx instead of
    // output.
    AppleExport exported = appleExport(lowerExtension(file.url), target, output, workspace);
    std::filesystem::path script = workspace / "export.applescript";
    writeText(script, appleScript(exported));
    execute(osascriptInvocation(script, file.url, exported.exportFile), workspace, token);
    // In that Numbers case the exported xlsx goes through office to reach the target, e.g. a
    // Numbers file to csv.
    if (exported.exportFile != output)
        office(exported.exportFile, target, output, workspace, token);
}

} // namespace sorvane::universal
