/*
 * Drives the document operations directly on real files and checks their results with outside
 * tools: pandoc reads results back as plain text, unzip opens packaged formats, and mutool and
 * qpdf build scanned and mixed PDFs. Each test gets a Documents fixture whose sources folder holds
 * the inputs and whose workspace folder is both the job's working folder and where results are
 * written. Helpers can therefore look in the workspace for intermediate files, such as the
 * Markdown handed to pandoc or the per-page images made for recognition. The same token is passed
 * to every call.
 */
#include "core/platform/pdf_document.h"
#include "core/platform/rich_text.h"
#include "core/universal/conversion_router.h"
#include "core/universal/document_operations.h"
#include "core/universal/result_checks.h"
#include "operation_fixtures.h"
#include "support/fixtures.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace sorvane::universal {
namespace {

using namespace operations_testing;
using test::TempFolder;

// Inputs are made in sources, and every operation under test gets workspace as its working folder.
class Documents : public testing::Test {
protected:
    TempFolder sources;
    TempFolder workspace;
    CancellationToken token;

    // The Markdown source that document() handed to pandoc.
    std::string markdownHandedToPandoc()
    {
        // Only the name pattern is checked, so if several such files were in the workspace, the
        // first one listed would win.
        for (const auto& name : test::folderNames(workspace.path()))
            if (name.starts_with("document-") && name.ends_with(".md"))
                return test::readText(workspace / name);
        // A sentinel rather than an empty string, so a failed EXPECT_EQ shows plainly that no
        // Markdown file was found.
        return "(none)";
    }

    // pandoc picks its reader from the file's extension, so this one helper reads back docx, epub
    // and html results. A failed run is recorded, but its output is still returned.
    std::string plainTextOf(const fs::path& document)
    {
        auto run = test::runProgram({"pandoc", "--to=plain", document.string()});
        EXPECT_EQ(run.exit, 0) << run.err;
        return run.out;
    }

    // A PDF whose pages are the images given, one image filling each page (mutool create).
    fs::path scannedPdf(const std::string& name, const std::vector<fs::path>& pages)
    {
        std::vector<std::string> argv{"mutool", "create", "-o", (sources / name).string()};
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const Size size = imageSize(pages[i]);
            const std::string w = std::to_string(size.width);
            const std::string h = std::to_string(size.height);
            fs::path content = sources / ("page-" + std::to_string(i) + ".txt");
            // mutool create takes one content file per page. %%MediaBox makes the page as many
            // points as the image has pixels, and the cm matrix scales the unit-square image to
            // fill it; a 300 x 400 image gives a 300 x 400 point page.
            test::writeFile(content, "%%MediaBox 0 0 " + w + " " + h + "\n%%Image Im0 " + pages[i].string() + "\nq " +
                                         w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n");
            argv.push_back(content.string());
        }
        auto run = test::runProgram(argv);
        EXPECT_EQ(run.exit, 0) << run.err;
        return sources / name;
    }
};

TEST_F(Documents, AnHtmlPageIsTitledAfterTheInputsOwnName)
{
    // pandoc sees a link whose name has "_" for the brackets; the page keeps the user's name.
    const fs::path docx = sources / "photo [1]: caf\xe9.docx";
    // The Word file is made under a plain name from Markdown on stdin and only then renamed. That
    // way the name with brackets, a colon and a byte that is not valid UTF-8 reaches only
    // convertDocument.
    const auto made = test::runProgram({"pandoc", "--from=markdown", "-o", (sources / "made.docx").string()},
                                       {.input = std::string("Some text.\n")});
    ASSERT_EQ(made.exit, 0) << made.err;
    fs::rename(sources / "made.docx", docx);
    convertDocument(fileOf(docx, "document"), "html", workspace / "result.html", workspace.path(), token);
    const std::string page = test::readText(workspace / "result.html");
    // The brackets and colon survive in the title, while the invalid byte comes out as the UTF-8
    // replacement character.
    EXPECT_NE(page.find("<title>photo [1]: caf\xEF\xBF\xBD</title>"), std::string::npos) << page;
}

TEST_F(Documents, PlainTextStaysLiteralInEveryFormat)
{
    const std::string text = "1. *starred* _under_ (round) <b>tag</b> #7";
    // With the last flag set, every character Markdown could read as syntax is backslash-escaped
    // in the Markdown handed to pandoc. The Word result then reads back as the original text plus
    // pandoc's final newline.
    document(text, workspace / "result.docx", "docx", workspace.path(), token, true);
    EXPECT_EQ(markdownHandedToPandoc(), "1\\. \\*starred\\* \\_under\\_ \\(round\\) \\<b\\>tag\\</b\\> \\#7");
    EXPECT_EQ(plainTextOf(workspace / "result.docx"), text + "\n");

    document(text, workspace / "result.md", "md", workspace.path(), token, true);
    // The Markdown result differs from what pandoc was handed: the leading number and the
    // parentheses stay unescaped, while the asterisks, underscores, angle brackets and hash are
    // escaped.
    EXPECT_EQ(test::readText(workspace / "result.md"), "1. \\*starred\\* \\_under\\_ (round) \\<b\\>tag\\</b\\> \\#7");

    document(text, workspace / "result.html", "html", workspace.path(), token, true);
    // HTML is a fixed minimal page with the text in a pre block; only the angle brackets become
    // entities.
    EXPECT_EQ(test::readText(workspace / "result.html"),
              "<!doctype html><meta charset=\"utf-8\"><pre>1. *starred* _under_ (round) &lt;b&gt;tag&lt;/b&gt; "
              "#7</pre>");

    // A text result is written verbatim, with no newline added at the end.
    document("a\nb", workspace / "result.txt", "txt", workspace.path(), token, true);
    EXPECT_EQ(test::readText(workspace / "result.txt"), "a\nb");
    // RTF braces are group delimiters and the letter is non-ASCII; reading the result back must
    // give both unchanged.
    document("Caf\xC3\xA9 {x}", workspace / "result.rtf", "rtf", workspace.path(), token, true);
    EXPECT_EQ(readText(fileOf(workspace / "result.rtf", "document"), workspace.path(), token), "Caf\xC3\xA9 {x}");
}

TEST_F(Documents, MarkdownBecomesWordEpubAndHtmlAndReadsBack)
{
    FileInfo notes = fileOf(test::writeFile(sources / "notes.md", "# Plan\n\nShip **it**.\n"), "document");
    for (const char* target : {"docx", "epub", "html"}) {
        fs::path output = workspace / (std::string("result.") + target);
        convertDocument(notes, target, output, workspace.path(), token);
        // The bold markers are gone in plain text, so "Ship it." matches only if the emphasis was
        // converted rather than copied as literal asterisks.
        EXPECT_NE(plainTextOf(output).find("Ship it."), std::string::npos) << target;
    }
    FileInfo word = fileOf(workspace / "result.docx", "document");
    // readText extracts the text of the Word result, yet returns the Markdown input's bytes
    // exactly as written.
    EXPECT_NE(readText(word, workspace.path(), token).find("Ship it."), std::string::npos);
    EXPECT_EQ(readText(notes, workspace.path(), token), "# Plan\n\nShip **it**.\n");
}

TEST_F(Documents, ADocumentCannotPullOtherFilesIntoItsResult)
{
    // pandoc embeds the pictures a document names, found from the workspace; only the document
    // itself is visible to it, so a path that climbs out to the user's other files finds nothing.
    const fs::path secret = test::makeImage(sources / "private.png", 16, 16, 3, 7);
    // A path relative to the workspace that climbs out with ../ to reach the picture in the
    // sources folder.
    const std::string climbing = fs::relative(secret, workspace.path()).string();
    ASSERT_TRUE(climbing.starts_with("../")) << climbing;
    FileInfo page = fileOf(test::writeFile(sources / "page.md", "# Look\n\n![](" + climbing + ")\n"), "document");
    FileInfo direct =
        fileOf(test::writeFile(sources / "direct.md", "# Look\n\n![](" + secret.string() + ")\n"), "document");
    struct Case {
        FileInfo input;
        const char* target;
    };
    const std::string secretBytes = test::readText(secret);
    // The relative reference is tried with docx, odt and epub, and the absolute one with odt and
    // epub. Each of these results is a zip package, so its unpacked entries can be searched for
    // the picture's raw bytes.
    for (const Case& c :
         {Case{page, "docx"}, Case{page, "odt"}, Case{page, "epub"}, Case{direct, "odt"}, Case{direct, "epub"}}) {
        fs::path output = workspace / (c.input.url.stem().string() + "." + c.target);
        convertDocument(c.input, c.target, output, workspace.path(), token);
        auto contents = test::runProgram({"unzip", "-p", output.string()}); // every entry, unpacked
        ASSERT_EQ(contents.exit, 0) << c.target;
        EXPECT_EQ(contents.out.find(secretBytes), std::string::npos) << c.target;
    }
    convertDocument(page, "html", workspace / "page.html", workspace.path(), token);
    // In HTML an embedded picture would appear as a data: URI, so its absence shows nothing was
    // inlined.
    EXPECT_EQ(test::readText(workspace / "page.html").find("data:"), std::string::npos);
}

TEST_F(Documents, RecognisedTextOfAnImageBecomesPlainWordText)
{
    const fs::path image = sources / "note.png";
    // Each drawn line holds something Markdown would reinterpret: an underscore pair, a leading
    // dash, or asterisks between numbers.
    const auto drawn = test::runProgram({"convert", "-size", "1300x330", "xc:white", "-fill", "black", "-font",
                                         "DejaVu-Sans", "-pointsize", "56", "-annotate", "+30+80",
                                         "Use snake_case here\n- not a bullet\nTotal: 5 * 3 * 2", image.string()});
    ASSERT_EQ(drawn.exit, 0) << drawn.err;
    const auto results = convert(fileOf(image, "image"), "docx", workspace.path(), {}, token);
    ASSERT_EQ(results.size(), 1u);
    // Read as Markdown, the dash would start a list, the asterisks emphasis and the three lines
    // one paragraph.
    const std::string text = plainTextOf(results[0]);
    EXPECT_NE(text.find("snake_case"), std::string::npos) << text;
    // The dash line is matched with newlines on both sides, so it must stay a line of its own
    // rather than becoming a list item or joining a paragraph.
    EXPECT_NE(text.find("\n- not a bullet\n"), std::string::npos) << text;
    EXPECT_NE(text.find("5 * 3 * 2"), std::string::npos) << text;
}

TEST_F(Documents, RtfAndHtmlResultsAreWholeDocumentsThatReadBack)
{
    const fs::path markdown = test::writeFile(sources / "Plan.md", "# Plan\n\nCaf\xC3\xA9 opens at nine.\n");
    auto made = test::runProgram({"pandoc", markdown.string(), "-o", (sources / "Plan.docx").string()});
    ASSERT_EQ(made.exit, 0) << made.err;
    const FileInfo word = fileOf(sources / "Plan.docx", "document");

    convertDocument(word, "rtf", workspace / "result.rtf", workspace.path(), token);
    const std::string rtf = test::readText(workspace / "result.rtf");
    // A whole RTF document starts with the {\rtf1 header; on failure the first 80 characters are
    // shown.
    EXPECT_TRUE(rtf.starts_with("{\\rtf1")) << rtf.substr(0, 80);
    EXPECT_NE(plainTextFromRtf(rtf).find("Caf\xC3\xA9 opens at nine."), std::string::npos);
    // failureOf gives "no failure" when the check does not throw, so the RTF result passes verify.
    EXPECT_EQ(failureOf([&] { verify(workspace / "result.rtf", workspace.path(), token); }), "no failure");

    convertDocument(word, "html", workspace / "result.html", workspace.path(), token);
    const std::string html = test::readText(workspace / "result.html");
    EXPECT_NE(html.find("<html"), std::string::npos) << html;
    EXPECT_NE(html.find("charset=\"utf-8\""), std::string::npos) << html;
    // The title comes from the input's name without its extension: Plan.docx gives Plan.
    EXPECT_NE(html.find("<title>Plan</title>"), std::string::npos) << html;
}

TEST_F(Documents, AnRtfFragmentFailsTheResultCheck)
{
    // RTF-like content without the {\rtf1 header that the whole documents above start with.
    test::writeFile(workspace / "result.rtf", "{\\pard \\ql Hello\\par}\n");
    EXPECT_EQ(failureOf([&] { verify(workspace / "result.rtf", workspace.path(), token); }),
              "This RTF document is damaged or unreadable. Open it in a word processor and save a new copy first.");
}

TEST_F(Documents, SlidesReferToTheirPageImagesByName)
{
    const fs::path pdf = test::makeNumberedPdf(sources / "deck.pdf", 3);
    const auto results = convert(fileOf(pdf, "pdf"), "pptx", workspace.path(), {}, token);
    ASSERT_EQ(results.size(), 1u);
    // The Markdown names each page image; embedding them as data made pandoc crawl.
    EXPECT_EQ(markdownHandedToPandoc(),
              "# Page 1\n\n![](slide-1.png)\n\n# Page 2\n\n![](slide-2.png)\n\n# Page 3\n\n![](slide-3.png)\n\n");
    // unzip -Z1 lists entry names one per line. A third slide and a first and third image show
    // that all three pages arrived.
    const auto listing = test::runProgram({"unzip", "-Z1", results[0].string()});
    ASSERT_EQ(listing.exit, 0) << listing.err;
    for (const char* entry : {"ppt/slides/slide3.xml", "ppt/media/image1.png", "ppt/media/image3.png"})
        EXPECT_NE(listing.out.find(entry), std::string::npos) << entry << " missing from\n" << listing.out;
}

TEST_F(Documents, ScannedPdfNeedsRecognition)
{
    fs::path scan = scannedPdf("scan.pdf", {makeTextImage(sources / "page.png", "Quarterly report")});
    // With recognition off, a page that holds only an image gives no text, and the call fails.
    EXPECT_EQ(failureOf([&] { pdfText(scan, workspace.path(), false, token); }),
              "No text could be extracted or recognized.");
    // With recognition on, the same page yields the words drawn on it.
    EXPECT_EQ(pdfText(scan, workspace.path(), true, token), "Quarterly report");

    // On a plain white page recognition runs but finds no words, which gives a different message
    // from the no-recognition case.
    fs::path blank = scannedPdf("blank.pdf", {test::makeImage(sources / "white.png", 300, 400, 3, 255)});
    EXPECT_EQ(failureOf([&] { pdfText(blank, workspace.path(), true, token); }),
              "No text was recognized. Try a clearer image.");
}

TEST_F(Documents, TextPagesAndRecognisedPagesJoinInOrder)
{
    fs::path typed = test::makePdf(sources / "typed.pdf", {test::textPage({"alpha"})});
    fs::path scan = scannedPdf("scan.pdf", {makeTextImage(sources / "page.png", "beta gamma")});
    fs::path both = sources / "both.pdf";
    // qpdf starts from an empty PDF and appends the typed page, then the scanned one, so page 0
    // has a text layer and page 1 does not.
    auto run = test::runProgram({"qpdf", "--empty", "--pages", typed.string(), scan.string(), "--", both.string()});
    ASSERT_EQ(run.exit, 0) << run.err;

    // The pages' texts are joined with a blank line, in page order.
    EXPECT_EQ(pdfText(both, workspace.path(), true, token), "alpha\n\nbeta gamma");
    // Only the page without text is rendered for recognition, as the zero-based page index in the
    // image names shows.
    EXPECT_TRUE(fs::exists(workspace / "ocr-1.png"));
    EXPECT_FALSE(fs::exists(workspace / "ocr-0.png"));
}

} // namespace
} // namespace sorvane::universal
