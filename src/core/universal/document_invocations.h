#pragma once

#include "core/universal/tool_invocation.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The texts and command lines of the document operations: Markdown escaping of plain text, the
// pandoc, soffice and osascript invocations and the export script. Pure, so tests can read them.

namespace sorvane::universal {

// Plain text written as Markdown: backslashes doubled, then ` * _ < > # [ ] escaped, so the
// text reads the same but nothing in it becomes formatting.
std::string plainMarkdownFile(std::string_view text);

// The Markdown source handed to pandoc: the text itself, or for plain text each line with the 18
// Markdown punctuation characters escaped and lines joined with hard line breaks.
std::string markdownSource(std::string_view text, bool plain);

// Plain text as a minimal HTML page: escaped for XML inside a pre element.
std::string plainHtml(std::string_view text);

// pandoc's reader for a document converted directly, and for a document whose text is read.
std::string conversionReader(std::string_view extension);
std::string textReader(std::string_view extension);

// pandoc writing `output` in `format` from a Markdown source file.
ToolInvocation pandocWrite(const std::filesystem::path& source, const std::filesystem::path& output,
                           std::string_view format);
// pandoc converting an input of the given reader to `target`. pandoc sees no file but the input
// and the workspace. An HTML page is titled `title` (pandoc would take the name it is given,
// the workspace's link, for a document without a title of its own).
ToolInvocation pandocConvert(const std::filesystem::path& input, std::string_view reader,
                             const std::filesystem::path& output, std::string_view target,
                             const std::optional<std::string>& title = std::nullopt);

// The title of a page made from `input`: its name without the extension, as UTF-8 (an invalid byte
// as U+FFFD, a control character as a space).
std::string documentTitle(const std::filesystem::path& input);

// Whether pandoc must be asked for a whole document rather than a fragment (rtf, html).
bool writesWholeDocument(std::string_view target);

// Whether pandoc builds the target from its own data files (docx, pptx, odt, epub), which it cannot
// read in its sandbox mode unless they are built into it.
bool writesPackage(std::string_view target);

// soffice's conversion filter and the extension of the file it writes for a target.
std::string officeFilter(std::string_view target);
std::string officeResultExtension(std::string_view target);
// The text import options of a csv or tsv input (by its lower-cased extension), nothing otherwise.
std::optional<std::string> officeInputFilter(std::string_view extension);
// The file URL of a local path, each byte outside the unreserved set and "/" percent-encoded.
std::string fileUrl(const std::filesystem::path& path);
// soffice converting the input into the office folder with the profile at `profile`; a csv or tsv
// input is imported with its separator as UTF-8.
ToolInvocation officeInvocation(const std::filesystem::path& input, std::string_view target,
                                const std::filesystem::path& officeFolder, const std::filesystem::path& profile);

// How a Pages, Numbers or Keynote document is exported for a target.
struct AppleExport {
    std::string application;
    std::string format;
    std::filesystem::path exportFile;
};
AppleExport appleExport(std::string_view extension, std::string_view target, const std::filesystem::path& output,
                        const std::filesystem::path& workspace);
// The AppleScript that opens argv's first path in the application and exports it to the second.
std::string appleScript(const AppleExport& exported);
ToolInvocation osascriptInvocation(const std::filesystem::path& script, const std::filesystem::path& input,
                                   const std::filesystem::path& exportFile);

inline constexpr double pandocTimeout = 120;
inline constexpr double officeTimeout = 180;
inline constexpr double appleTimeout = 120;

} // namespace sorvane::universal
