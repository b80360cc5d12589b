/*
 * Checks the pure builders for document conversions: markdown escaping, an HTML wrapper for plain
 * text, pandoc reader choice and arguments, LibreOffice command lines and filters, and the
 * AppleScript export for Pages, Numbers and Keynote. Each builder returns strings or an invocation
 * record and runs nothing. The arguments are compared one by one, so order matters.
 */
#include "core/universal/document_invocations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sorvane::universal {
namespace {

using Arguments = std::vector<std::string>;

TEST(DocumentInvocations, PlainMarkdownFileEscapesFormattingButNotPunctuation)
{
    // Markdown markers gain a backslash and a backslash is doubled, while parentheses and the
    // period after a digit stay as they are.
    EXPECT_EQ(plainMarkdownFile("a*b_c (1.) \\ `x` <y> #h [l]"), "a\\*b\\_c (1.) \\\\ \\`x\\` \\<y\\> \\#h \\[l\\]");
}

TEST(DocumentInvocations, PlainTextBecomesLiteralMarkdownWithHardBreaks)
{
    // With true, more characters are escaped (the list period, parentheses, punctuation) and each
    // newline gets two trailing spaces for a hard break; with false the text passes through
    // unchanged.
    EXPECT_EQ(markdownSource("1. *not a list*\nnext", true), "1\\. \\*not a list\\*  \nnext");
    EXPECT_EQ(markdownSource("{}[]<>()#+-.!|\\`*_", true), "\\{\\}\\[\\]\\<\\>\\(\\)\\#\\+\\-\\.\\!\\|\\\\\\`\\*\\_");
    EXPECT_EQ(markdownSource("end\n", true), "end  \n");
    EXPECT_EQ(markdownSource("# Page 1\n\n![](data:x)", false), "# Page 1\n\n![](data:x)");
}

TEST(DocumentInvocations, PlainHtmlShowsTagsAsText)
{
    // The text is escaped for <, >, & and " inside a pre element after a fixed prefix, whose
    // length is pinned at 42 bytes.
    EXPECT_EQ(plainHtml("<b>bold</b> & \"q\""),
              "<!doctype html><meta charset=\"utf-8\"><pre>&lt;b&gt;bold&lt;/b&gt; &amp; &quot;q&quot;</pre>");
    EXPECT_EQ(std::string("<!doctype html><meta charset=\"utf-8\"><pre>").size(), 42u);
}

TEST(DocumentInvocations, PandocReadersAndWriters)
{
    // Plain text and rst are read as markdown and htm as html, while textReader keeps epub as its
    // own reader.
    EXPECT_EQ(conversionReader("txt"), "markdown");
    EXPECT_EQ(conversionReader("htm"), "html");
    EXPECT_EQ(conversionReader("rst"), "markdown");
    EXPECT_EQ(textReader("txt"), "markdown");
    EXPECT_EQ(textReader("epub"), "epub");
    auto direct = pandocConvert("/in/notes.html", "html", "/ws/result.md", "md");
    EXPECT_EQ(direct.tool, "pandoc");
    EXPECT_EQ(direct.timeout, 120);
    // The md target maps to pandoc's markdown writer, and --sandbox comes before every other
    // argument.
    EXPECT_EQ(direct.arguments,
              (Arguments{"--sandbox", "--from=html", "--to=markdown", "/in/notes.html", "-o", "/ws/result.md"}));
}

TEST(DocumentInvocations, RtfAndHtmlAreWrittenAsWholeDocuments)
{
    // rtf and html targets add --standalone right after --to, before the input path.
    EXPECT_EQ(
        pandocConvert("/in/notes.docx", "docx", "/ws/result.rtf", "rtf").arguments,
        (Arguments{"--sandbox", "--from=docx", "--to=rtf", "--standalone", "/in/notes.docx", "-o", "/ws/result.rtf"}));
    EXPECT_EQ(pandocConvert("/in/notes.md", "markdown", "/ws/result.html", "html").arguments,
              (Arguments{"--sandbox", "--from=markdown", "--to=html", "--standalone", "/in/notes.md", "-o",
                         "/ws/result.html"}));
}

TEST(DocumentInvocations, AnHtmlPageIsTitledWithTheNameItIsGiven)
{
    // The given title goes into pagetitle metadata unescaped, even though the path itself is
    // mangled.
    EXPECT_EQ(pandocConvert("/ws/link-1/photo _1_.docx", "docx", "/ws/result.html", "html", "photo [1]").arguments,
              (Arguments{"--sandbox", "--from=docx", "--to=html", "--standalone", "--metadata=pagetitle:photo [1]",
                         "/ws/link-1/photo _1_.docx", "-o", "/ws/result.html"}));
    EXPECT_EQ(documentTitle("/in/photo [1].docx"), "photo [1]");
    // documentTitle keeps the stem; the invalid byte becomes U+FFFD and the newline becomes a
    // space.
    EXPECT_EQ(documentTitle("/in/caf\xe9\nnotes.docx"), "caf\xEF\xBF\xBD notes");
}

TEST(DocumentInvocations, PackageWritersRunWithoutPandocsSandbox)
{
    // Package targets omit --sandbox, and epub is written as epub3.
    for (const char* target : {"docx", "pptx", "odt", "epub"})
        EXPECT_TRUE(writesPackage(target)) << target;
    for (const char* target : {"md", "txt", "html", "rtf"})
        EXPECT_FALSE(writesPackage(target)) << target;
    auto epub = pandocWrite("/ws/document-1.md", "/ws/result.epub", "epub");
    EXPECT_EQ(epub.arguments,
              (Arguments{"--from=markdown", "--to=epub3", "/ws/document-1.md", "-o", "/ws/result.epub"}));
}

TEST(DocumentInvocations, OfficeUsesTheJobsProfileAndTheTabFilterForTsv)
{
    // The profile path becomes a file URL; tsv is converted with the csv filter using separator
    // code 9 instead of 44, and the result extension reads csv.
    auto office = officeInvocation("/in/Budget 2024.xlsx", "tsv", "/ws/office-1", "/ws/.sorvane-x/lo-profile");
    EXPECT_EQ(office.tool, "soffice");
    EXPECT_EQ(office.timeout, 180);
    EXPECT_EQ(office.arguments,
              (Arguments{"-env:UserInstallation=file:///ws/.sorvane-x/lo-profile", "--headless", "--nologo",
                         "--nodefault", "--norestore", "--convert-to", "csv:Text - txt - csv (StarCalc):9,34,76,1",
                         "--outdir", "/ws/office-1", "/in/Budget 2024.xlsx"}));
    EXPECT_EQ(officeFilter("csv"), "csv:Text - txt - csv (StarCalc):44,34,76,1");
    EXPECT_EQ(officeFilter("pdf"), "pdf");
    EXPECT_EQ(officeResultExtension("tsv"), "csv");
    EXPECT_EQ(officeResultExtension("ods"), "ods");
    // Non-ASCII characters are percent-encoded as UTF-8 bytes and spaces as %20.
    EXPECT_EQ(fileUrl("/home/ana/Relatório final/p"), "file:///home/ana/Relat%C3%B3rio%20final/p");
}

TEST(DocumentInvocations, DelimitedTextIsImportedAsUtf8WithItsSeparator)
{
    const std::string comma = "--infilter=Text - txt - csv (StarCalc):44,34,76,1";
    const std::string tab = "--infilter=Text - txt - csv (StarCalc):9,34,76,1";
    // csv and tsv inputs get an input filter placed before --convert-to; other inputs such as xlsx
    // get none.
    EXPECT_EQ(
        officeInvocation("/ws/link/Städte.csv", "ods", "/ws/office-1", "/ws/lo-profile").arguments,
        (Arguments{"-env:UserInstallation=file:///ws/lo-profile", "--headless", "--nologo", "--nodefault",
                   "--norestore", comma, "--convert-to", "ods", "--outdir", "/ws/office-1", "/ws/link/Städte.csv"}));
    EXPECT_EQ(officeInputFilter("csv"), comma);
    EXPECT_EQ(officeInputFilter("tsv"), tab);
    EXPECT_EQ(officeInputFilter("xlsx"), std::nullopt);
    // The TSV check ignores case, so an upper-case extension still gets the tab filter.
    auto upper = officeInvocation("/ws/link/DATA.TSV", "pdf", "/ws/office-1", "/ws/lo-profile").arguments;
    EXPECT_NE(std::find(upper.begin(), upper.end(), tab), upper.end());
}

TEST(DocumentInvocations, AppleExportScriptAndArguments)
{
    // Numbers exports csv as an Excel workbook named numbers.xlsx in the workspace, while pdf
    // exports go straight to the result path.
    AppleExport numbers = appleExport("numbers", "csv", "/ws/result.csv", "/ws");
    EXPECT_EQ(numbers.application, "Numbers");
    EXPECT_EQ(numbers.format, "Microsoft Excel");
    EXPECT_EQ(numbers.exportFile, "/ws/numbers.xlsx");
    EXPECT_EQ(appleExport("numbers", "pdf", "/ws/result.pdf", "/ws").exportFile, "/ws/result.pdf");
    EXPECT_EQ(appleExport("pages", "docx", "/ws/pages.docx", "/ws").format, "Microsoft Word");
    EXPECT_EQ(appleExport("key", "pdf", "/ws/slides.pdf", "/ws").application, "Keynote");
    // The script reads the input and output paths from argv and closes the document without
    // saving.
    EXPECT_EQ(appleScript(appleExport("pages", "pdf", "/ws/result.pdf", "/ws")),
              "on run argv\n tell application \"Pages\"\n set documentRef to open (POSIX file (item 1 of argv))\n"
              " export documentRef to (POSIX file (item 2 of argv)) as PDF\n close documentRef saving no\n end tell\n"
              "end run");
    EXPECT_EQ(osascriptInvocation("/ws/export.applescript", "/in/a.pages", "/ws/result.pdf").arguments,
              (Arguments{"/ws/export.applescript", "/in/a.pages", "/ws/result.pdf"}));
}

} // namespace
} // namespace sorvane::universal
