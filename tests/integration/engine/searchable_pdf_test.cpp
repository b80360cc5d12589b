// Recognize text written as a searchable PDF: the pages kept as they are, with the recognised words
// laid over them invisibly where the pages show them. Checked with poppler's pdftotext, an outside
// reader, for the words and their places; with our PDF code for page counts and sizes.

#include "engine_fixtures.h"

#include "core/engine/page_imaging.h"
#include "core/platform/pdf_document.h"
#include "support/named_rows.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace sorvane::test {
namespace {

const char* const nothingRecognized = "No text was recognized. Try a clearer scan.";
const channel::Map searchable{{"searchablePdf", true}};

// One word as pdftotext places it: points from the top-left corner of the page as it is shown.
struct Word {
    std::string text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};

// Every word of a PDF with its box, page by page, as `pdftotext -bbox` reads them.
std::vector<std::vector<Word>> wordBoxes(const fs::path& pdf)
{
    const ProgramResult run = runProgram({"pdftotext", "-bbox", pdf.string(), "-"});
    if (run.exit != 0)
        throw std::runtime_error("pdftotext failed: " + run.err);
    std::vector<std::vector<Word>> pages;
    static const std::regex item(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), item); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m.str(0) == "<page ") {
            pages.emplace_back();
            continue;
        }
        if (pages.empty())
            throw std::runtime_error("a word before any page");
        pages.back().push_back(
            Word{m.str(5), std::stod(m.str(1)), std::stod(m.str(2)), std::stod(m.str(3)), std::stod(m.str(4))});
    }
    return pages;
}

std::string plainText(const fs::path& pdf)
{
    const ProgramResult run = runProgram({"pdftotext", "-layout", pdf.string(), "-"});
    if (run.exit != 0)
        throw std::runtime_error("pdftotext failed: " + run.err);
    return run.out;
}

// Where a word of the output lies against the same word of the source: its left end within a few
// points, its middle within a third of the word's height (so on the same line), its right end
// short of the source's by at most a character: the recognised word and the space after it share
// the word's box.
::testing::AssertionResult linesUp(const Word& placed, const Word& expected, double scale)
{
    const double x0 = expected.xMin * scale;
    const double x1 = expected.xMax * scale;
    const double middle = (expected.yMin + expected.yMax) / 2 * scale;
    const double placedMiddle = (placed.yMin + placed.yMax) / 2;
    const double slack = 3 * scale;
    const double character = (x1 - x0) / static_cast<double>(expected.text.size());
    if (std::abs(placed.xMin - x0) <= slack && placed.xMax <= x1 + slack && placed.xMax >= x1 - character - slack &&
        std::abs(placedMiddle - middle) <= (expected.yMax - expected.yMin) * scale / 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << placed.text << " at x " << placed.xMin << "-" << placed.xMax << ", middle "
                                         << placedMiddle << "; expected x " << x0 << "-" << x1 << ", middle " << middle;
}

// A scan: each page of `source` drawn at 3 pixels per point and stored as an image page without
// text. With a rotation, the pixels are stored turned back and the page's /Rotate turns them
// upright, as a scanner that stores sideways pages does.
fs::path makeScanOf(const fs::path& source, const fs::path& path, int rotation = 0)
{
    const PdfDocument document = *PdfDocument::open(source);
    PdfDocument scan = PdfDocument::create();
    for (int i = 0; i < document.pageCount(); ++i) {
        PdfPage page = document.page(i)->copy();
        page.setRotation((page.rotation() + 360 - rotation) % 360);
        PdfPage image = PdfPage::fromImage(renderPage(page, 3.0));
        image.setRotation(rotation);
        scan.appendPage(image);
    }
    writeFile(path, scan.save());
    return path;
}

const std::vector<std::string> report{"Quarterly report", "Revenue grew"};

struct RotationRow {
    const char* name;
    int rotation;
    friend void PrintTo(const RotationRow& row, std::ostream* out) { *out << row.name; }
};

class SearchablePdf : public ::testing::TestWithParam<RotationRow> {};

// The words are found at the places the page shows them, whichever way the scan is stored; the
// page keeps its size and rotation, and its picture is not encoded again.
TEST_P(SearchablePdf, WordsLieWhereThePageShowsThem)
{
    const RotationRow& row = GetParam();
    TempFolder folder;
    PageLayout layout = textPage(report);
    layout.width = 300;
    layout.height = 120;
    const fs::path source = makePdf(folder / "source.pdf", {layout});
    const fs::path scan = makeScanOf(source, folder / "scan [1] ?*%.pdf", row.rotation);

    const RunOutcome outcome = runEngine("ocr", {scan}, searchable);
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    ASSERT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"scan [1] ?*%-ocr.pdf"});
    const fs::path result = outcome.outputs.at(0);

    const PdfDocument in = *PdfDocument::open(scan);
    const PdfDocument out = *PdfDocument::open(result);
    ASSERT_EQ(out.pageCount(), 1);
    EXPECT_EQ(out.page(0)->rotation(), row.rotation);
    EXPECT_EQ(out.page(0)->mediaBox().width, in.page(0)->mediaBox().width);
    EXPECT_EQ(out.page(0)->mediaBox().height, in.page(0)->mediaBox().height);
    // The picture is carried over as it is: the text layer adds a few kilobytes at most.
    EXPECT_LT(fs::file_size(result), fs::file_size(scan) + 16 * 1024);

    const auto expected = wordBoxes(source).at(0);
    const auto placed = wordBoxes(result);
    ASSERT_EQ(placed.size(), 1u);
    for (const Word& word : expected) {
        const auto found =
            std::find_if(placed[0].begin(), placed[0].end(), [&](const Word& w) { return w.text == word.text; });
        ASSERT_NE(found, placed[0].end()) << word.text << " was not found";
        EXPECT_TRUE(linesUp(*found, word, 3.0));
    }
    EXPECT_NE(plainText(result).find("Quarterly report"), std::string::npos) << plainText(result);
    EXPECT_TRUE(noWorkspaceLeft(folder.path()));
}

INSTANTIATE_TEST_SUITE_P(Rows, SearchablePdf,
                         ::testing::Values(RotationRow{"Upright", 0}, RotationRow{"StoredAQuarterBack", 90},
                                           RotationRow{"StoredUpsideDown", 180}, RotationRow{"StoredAQuarterOn", 270}),
                         test::RowName());

// A page that has text already and a media box away from the origin, cut by a crop box: the
// recognised words lie on the words the page draws.
TEST(SearchablePdfPages, LayerFollowsAnOffsetMediaBox)
{
    TempFolder folder;
    TestPage page;
    page.lines = {"Invoice total", "Paid in full"};
    page.mediaBox[0] = 40;
    page.mediaBox[1] = 60;
    page.mediaBox[2] = 652;
    page.mediaBox[3] = 852;
    page.cropBox = {50, 70, 640, 840};
    page.x = 112;
    page.y = 760;
    const fs::path input = writeFile(folder / "-invoice.pdf", pdfBytes({page}));

    const RunOutcome outcome = runEngine("ocr", {input}, searchable);
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    ASSERT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"-invoice-ocr.pdf"});
    const auto expected = wordBoxes(input).at(0);
    const auto placed = wordBoxes(outcome.outputs.at(0)).at(0);
    // Each word twice: the page's own and the recognised one, in the same place.
    EXPECT_EQ(placed.size(), 2 * expected.size());
    for (const Word& word : placed) {
        const auto same =
            std::find_if(expected.begin(), expected.end(), [&](const Word& w) { return w.text == word.text; });
        ASSERT_NE(same, expected.end()) << word.text;
        EXPECT_TRUE(linesUp(word, *same, 1.0));
    }
}

// Pages of several sizes keep their sizes and order; every page gets its words.
TEST(SearchablePdfPages, KeepsEveryPageAndItsSize)
{
    TempFolder folder;
    PageLayout wide = textPage({"Alpha section"});
    wide.width = 320;
    wide.height = 100;
    PageLayout tall = textPage({"Beta section"});
    tall.width = 160;
    tall.height = 240;
    const fs::path scan = makeScanOf(makePdf(folder / "source.pdf", {wide, tall}), folder / "two.pdf");

    const RunOutcome outcome = runEngine("ocr", {scan}, searchable);
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(outcome.progress, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 2}, {2, 2}}));
    const PdfDocument in = *PdfDocument::open(scan);
    const PdfDocument out = *PdfDocument::open(outcome.outputs.at(0));
    ASSERT_EQ(out.pageCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(out.page(i)->mediaBox().width, in.page(i)->mediaBox().width) << i;
        EXPECT_EQ(out.page(i)->mediaBox().height, in.page(i)->mediaBox().height) << i;
    }
    const auto pages = wordBoxes(outcome.outputs.at(0));
    ASSERT_EQ(pages.size(), 2u);
    auto words = [](const std::vector<Word>& page) {
        std::string all;
        for (const Word& w : page)
            all += w.text + " ";
        return all;
    };
    EXPECT_EQ(words(pages[0]), "Alpha section ");
    EXPECT_EQ(words(pages[1]), "Beta section ");
}

// Without the option, or with it off, the result is the text file it always was.
TEST(SearchablePdfPages, TextStaysTheDefault)
{
    TempFolder folder;
    PageLayout layout = textPage(report);
    layout.width = 300;
    layout.height = 120;
    const fs::path scan = makeScanOf(makePdf(folder / "source.pdf", {layout}), folder / "scan.pdf");

    const RunOutcome plain = runEngine("ocr", {scan});
    ASSERT_FALSE(plain.failure) << *plain.failure;
    EXPECT_EQ(fileNames(plain.outputs), std::vector<std::string>{"scan-ocr.txt"});
    const RunOutcome off = runEngine("ocr", {scan}, {{"searchablePdf", false}});
    ASSERT_FALSE(off.failure) << *off.failure;
    EXPECT_EQ(fileNames(off.outputs), std::vector<std::string>{"scan-ocr-converted-2.txt"});
    EXPECT_EQ(readText(off.outputs.at(0)), readText(plain.outputs.at(0)));
    EXPECT_NE(readText(plain.outputs.at(0)).find("Revenue grew"), std::string::npos);

    // A PDF result never replaces a file of its name.
    writeFile(folder / "scan-ocr.pdf", "mine");
    const RunOutcome pdf = runEngine("ocr", {scan}, searchable);
    ASSERT_FALSE(pdf.failure) << *pdf.failure;
    EXPECT_EQ(fileNames(pdf.outputs), std::vector<std::string>{"scan-ocr-converted-2.pdf"});
    EXPECT_EQ(readText(folder / "scan-ocr.pdf"), "mine");
}

// A blank input fails the whole job with the text output's failure, and nothing is placed, not
// even the result of an input that had text; a cancelled job leaves nothing either.
TEST(SearchablePdfPages, FailureAndCancellationLeaveNothing)
{
    TempFolder folder;
    PageLayout layout = textPage(report);
    layout.width = 300;
    layout.height = 120;
    PageLayout empty = textPage({});
    empty.width = 300;
    empty.height = 120;
    const fs::path scan = makeScanOf(makePdf(folder / "source.pdf", {layout, layout}), folder / "scan.pdf");
    const fs::path blank = makeScanOf(makePdf(folder / "blank-source.pdf", {empty}), folder / "blank.pdf");
    fs::remove(folder / "source.pdf");
    fs::remove(folder / "blank-source.pdf");
    const std::vector<std::string> inputs{"blank.pdf", "scan.pdf"};

    RunOutcome outcome = runEngine("ocr", {scan, blank}, searchable);
    EXPECT_EQ(outcome.failure, nothingRecognized);
    EXPECT_EQ(folderNames(folder.path()), inputs);

    CancellationToken token;
    ConversionEngine engine;
    try {
        engine.run("ocr", {scan}, std::nullopt, searchable, token, [&](std::int64_t completed, std::int64_t) {
            if (completed == 1)
                token.cancel();
        });
        ADD_FAILURE() << "the job was not cancelled";
    } catch (const ConversionFailure& failure) {
        EXPECT_TRUE(failure.isCancelled()) << failure.description();
    }
    EXPECT_EQ(folderNames(folder.path()), inputs);
}

} // namespace
} // namespace sorvane::test
