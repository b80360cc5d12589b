#include "core/universal/document_invocations.h"

#include "core/platform/unicode_text.h"

#include "core/formats/xml_escape.h"
#include "core/universal/option_readers.h"
#include "core/universal/text_files.h"

#include <map>
#include <optional>

namespace sorvane::universal {
namespace {

std::string escaped(std::string_view text, std::string_view characters)
{
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (characters.find(c) != std::string_view::npos)
            result += '\\';
        result += c;
    }
    return result;
}

std::string lookup(const std::map<std::string, std::string, std::less<>>& table, std::string_view key,
                   std::string_view fallback)
{
    auto found = table.find(key);
    return found == table.end() ? std::string(fallback) : found->second;
}

} // namespace

std::string plainMarkdownFile(std::string_view text)
{
    // The backslash goes first so that the escapes added for the others are not doubled.
    return escaped(text, "\\`*_<>#[]");
}

std::string markdownSource(std::string_view text, bool plain)
{
    if (!plain)
        return std::string(text);
    std::string source;
    std::size_t start = 0;
    while (true) {
        auto end = text.find('\n', start);
        source += escaped(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start),
                          "\\`*_{}[]<>()#+-.!|");
        if (end == std::string_view::npos)
            break;
        source += "  \n";
        start = end + 1;
    }
    return source;
}

std::string plainHtml(std::string_view text)
{
    return "<!doctype html><meta charset=\"utf-8\"><pre>" + UniversalFormats::xml(text) + "</pre>";
}

std::string conversionReader(std::string_view extension)
{
    static const std::map<std::string, std::string, std::less<>> readers{
        {"md", "markdown"}, {"markdown", "markdown"}, {"txt", "markdown"}, {"html", "html"},
        {"htm", "html"},    {"docx", "docx"},         {"odt", "odt"},      {"epub", "epub"},
    };
    return lookup(readers, extension, "markdown");
}

std::string textReader(std::string_view extension)
{
    static const std::map<std::string, std::string, std::less<>> readers{
        {"docx", "docx"}, {"odt", "odt"}, {"html", "html"}, {"htm", "html"}, {"epub", "epub"},
    };
    return lookup(readers, extension, "markdown");
}

ToolInvocation pandocWrite(const std::filesystem::path& source, const std::filesystem::path& output,
                           std::string_view format)
{
    return pandocConvert(source, "markdown", output, format);
}

std::string documentTitle(const std::filesystem::path& input)
{
    const std::string stem = input.stem().string();
    std::string title;
    for (std::size_t position = 0; position < stem.size();) {
        const char32_t character = nextUtf8CodePoint(stem, position);
        appendUtf8(title, character < 0x20 || character == 0x7F ? U' ' : character);
    }
    return title;
}

ToolInvocation pandocConvert(const std::filesystem::path& input, std::string_view reader,
                             const std::filesystem::path& output, std::string_view target,
                             const std::optional<std::string>& title)
{
    // --sandbox keeps pandoc from reading files or fetching resources the document names. The
    // writers that assemble a package from pandoc's own data files cannot run sandboxed where those
    // files are installed beside pandoc rather than built into it (Debian's pandoc 2.17), so they
    // run without it; the read view of every tool run then keeps the user's other files out of
    // pandoc's reach.
    std::vector<std::string> arguments{"--from=" + std::string(reader), "--to=" + writer(target)};
    // Text formats are written as whole documents: RTF with its header, HTML with its head and
    // character set. Without it pandoc writes a fragment that no reader opens as a document.
    if (writesWholeDocument(target))
        arguments.push_back("--standalone");
    if (target == "html" && title)
        arguments.push_back("--metadata=pagetitle:" + *title);
    arguments.insert(arguments.end(), {input.string(), "-o", output.string()});
    if (!writesPackage(target))
        arguments.insert(arguments.begin(), "--sandbox");
    return ToolInvocation("pandoc", std::move(arguments), pandocTimeout);
}

bool writesWholeDocument(std::string_view target)
{
    return target == "rtf" || target == "html";
}

bool writesPackage(std::string_view target)
{
    return target == "docx" || target == "pptx" || target == "odt" || target == "epub";
}

std::string officeFilter(std::string_view target)
{
    // Field separator (9 tab, 44 comma), text delimiter 34 ("), character set 76 (UTF-8), first line 1.
    static const std::map<std::string, std::string, std::less<>> filters{
        {"tsv", "csv:Text - txt - csv (StarCalc):9,34,76,1"},
        {"csv", "csv:Text - txt - csv (StarCalc):44,34,76,1"},
    };
    return lookup(filters, target, target);
}

std::optional<std::string> officeInputFilter(std::string_view extension)
{
    // The same text import as the filters above: comma or tab, quotes, UTF-8, from the first line.
    // Without it the office engine guesses the character set and reads UTF-8 as a legacy one.
    if (extension == "csv")
        return "--infilter=Text - txt - csv (StarCalc):44,34,76,1";
    if (extension == "tsv")
        return "--infilter=Text - txt - csv (StarCalc):9,34,76,1";
    return std::nullopt;
}

std::string officeResultExtension(std::string_view target)
{
    return target == "tsv" ? "csv" : std::string(target);
}

std::string fileUrl(const std::filesystem::path& path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (char byte : path.string()) {
        const auto c = static_cast<unsigned char>(byte);
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

ToolInvocation officeInvocation(const std::filesystem::path& input, std::string_view target,
                                const std::filesystem::path& officeFolder, const std::filesystem::path& profile)
{
    std::vector<std::string> arguments{"-env:UserInstallation=" + fileUrl(profile), "--headless", "--nologo",
                                       "--nodefault", "--norestore"};
    if (auto filter = officeInputFilter(lowerExtension(input)))
        arguments.push_back(std::move(*filter));
    arguments.insert(arguments.end(),
                     {"--convert-to", officeFilter(target), "--outdir", officeFolder.string(), input.string()});
    return ToolInvocation("soffice", std::move(arguments), officeTimeout);
}

AppleExport appleExport(std::string_view extension, std::string_view target, const std::filesystem::path& output,
                        const std::filesystem::path& workspace)
{
    const bool pdf = target == "pdf";
    if (extension == "pages")
        return {"Pages", pdf ? "PDF" : "Microsoft Word", output};
    if (extension == "key")
        return {"Keynote", "PDF", output};
    return {"Numbers", pdf ? "PDF" : "Microsoft Excel", pdf ? output : workspace / "numbers.xlsx"};
}

std::string appleScript(const AppleExport& exported)
{
    return "on run argv\n tell application \"" + exported.application +
           "\"\n set documentRef to open (POSIX file (item 1 of argv))\n"
           " export documentRef to (POSIX file (item 2 of argv)) as " +
           exported.format + "\n close documentRef saving no\n end tell\nend run";
}

ToolInvocation osascriptInvocation(const std::filesystem::path& script, const std::filesystem::path& input,
                                   const std::filesystem::path& exportFile)
{
    return ToolInvocation("osascript", {script.string(), input.string(), exportFile.string()}, appleTimeout);
}

} // namespace sorvane::universal
