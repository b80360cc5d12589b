/*
 * Checks textPDF and TextLayout against the outside tools pdfinfo and pdftotext: page counts, that
 * every word is drawn once in order, the page limit, cancellation, unwritable output and invalid
 * bytes. The page-limit test first measures with TextLayout how many bytes of "x x x ..." one page
 * holds, then builds text that fills exactly the maximum number of pages. Failures are read back
 * as ConversionFailure descriptions.
 */
#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/formats/text_pdf.h"
#include "core/platform/text_layout.h"

#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace sorvane::UniversalFormats {
namespace {

using test::runProgram;
using test::TempFolder;

// The page of textPDF: A4 with a frame inset 42 points, 12-point text.
const LayoutFrame textFrame{42, 42, 511, 758};

// Scans pdfinfo's output for the line beginning "Pages:" and parses the rest; e.g. "Pages:
// 3" gives 3, since stoi skips leading blanks. Without such a line the result is nullopt.
std::optional<int> pageCount(const std::filesystem::path& pdf)
{
    const auto info = runProgram({"/usr/bin/pdfinfo", pdf.string()});
    std::istringstream lines(info.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Pages:", 0) == 0)
            return std::stoi(line.substr(6));
    return std::nullopt;
}

std::string extractedText(const std::filesystem::path& pdf)
{
    // The "-" argument sends the extracted text to standard output.
    return runProgram({"/usr/bin/pdftotext", "-enc", "UTF-8", pdf.string(), "-"}).out;
}

// Splitting on whitespace makes comparisons ignore the line breaks and spacing that extraction
// adds.
std::vector<std::string> words(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> result;
    for (std::string word; stream >> word;)
        result.push_back(word);
    return result;
}

// Gives the failure description, or nullopt when textPDF succeeds; exceptions of other types pass
// through.
std::optional<std::string> failureOf(std::string_view text, const std::filesystem::path& to, CancellationToken& token)
{
    try {
        textPDF(text, to, token);
    } catch (const ConversionFailure& failure) {
        return failure.description();
    }
    return std::nullopt;
}

std::string repeated(std::string_view piece, std::size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// How many bytes of "x x x ..." fill exactly one page: every page of that text starts with an x
// and ends after a space, so every page holds the same.
std::size_t pageCapacity(const std::filesystem::path& folder)
{
    // 20,000 pieces make 40,000 bytes, more than one A4 page (595 by 842 points) holds, so
    // drawFitting stops at a full page.
    auto layout = TextLayout::create(folder / "probe.pdf", 595, 842, repeated("x ", 20'000), 12);
    EXPECT_TRUE(layout);
    layout->beginPage();
    const std::size_t drawn = layout->drawFitting(0, textFrame);
    layout->endPage();
    layout->close();
    return drawn;
}

// Each test gets a fresh folder and a token that is not cancelled.
class TextPdfTest : public ::testing::Test {
protected:
    TempFolder folder;
    CancellationToken token;
};

TEST_F(TextPdfTest, EmptyTextGivesOneBlankPage)
{
    const auto pdf = folder.path() / "empty.pdf";
    textPDF("", pdf, token);
    EXPECT_EQ(pageCount(pdf), 1);
    EXPECT_TRUE(words(extractedText(pdf)).empty());
}

TEST_F(TextPdfTest, EveryWordIsDrawnOnceInOrderAcrossPages)
{
    // Long paragraphs, short lines, blank lines and accented words, over dozens of pages.
    std::string text;
    std::vector<std::string> expected;
    // Every 7th word is accented, every 97th is followed by a blank line and every other 13th by a
    // line break; e.g. i = 0 gives "Relatório0" then "\n\n".
    for (int i = 0; i < 30'000; ++i) {
        std::string word = (i % 7 == 0 ? "Relatório" : "w") + std::to_string(i);
        expected.push_back(word);
        text += word;
        text += i % 97 == 0 ? "\n\n" : i % 13 == 0 ? "\n" : " ";
    }
    const auto pdf = folder.path() / "Relatório.final.pdf";
    textPDF(text, pdf, token);
    EXPECT_GT(pageCount(pdf).value_or(0), 20);
    EXPECT_EQ(words(extractedText(pdf)), expected);
}

TEST_F(TextPdfTest, FiveHundredFullPagesFitOneMoreCharacterFails)
{
    const std::size_t capacity = pageCapacity(folder.path());
    // The bounds show the probe filled one page rather than running out of text, and an even count
    // shows the page ended after a space, so capacity / 2 pieces fill exactly one page.
    ASSERT_GT(capacity, 1000u);
    ASSERT_LT(capacity, 40'000u);
    ASSERT_EQ(capacity % 2, 0u);

    // E.g. a capacity of 4,000 bytes gives 2,000 pieces per page, times maxTextPdfPages pages.
    const std::string fivehundredPages = repeated("x ", capacity / 2 * maxTextPdfPages);
    const auto pdf = folder.path() / "full.pdf";
    textPDF(fivehundredPages, pdf, token);
    EXPECT_EQ(pageCount(pdf), 500);

    const auto tooLong = folder.path() / "too-long.pdf";
    // One more x needs one more page past the limit; the failed conversion must leave no output
    // file behind.
    EXPECT_EQ(failureOf(fivehundredPages + "x", tooLong, token), "The text requires more than 500 pages.");
    EXPECT_FALSE(std::filesystem::exists(tooLong));
}

TEST_F(TextPdfTest, CancelledTokenLeavesNoFile)
{
    const auto pdf = folder.path() / "cancelled.pdf";
    // Cancelled before the call, textPDF must throw a cancellation failure without creating the
    // output.
    token.cancel();
    try {
        textPDF("some text", pdf, token);
        ADD_FAILURE() << "textPDF returned despite the cancelled token";
    } catch (const ConversionFailure& failure) {
        EXPECT_TRUE(failure.isCancelled());
    }
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(TextPdfTest, UnwritableOutputCannotBeCreated)
{
    // The folder "missing" does not exist, and afterwards the test folder must still be empty, so
    // no partial file is left anywhere in it.
    EXPECT_EQ(failureOf("text", folder.path() / "missing" / "out.pdf", token), "Could not create the PDF.");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(TextPdfTest, InvalidUtf8AndNulBytesAreStillLaidOut)
{
    const auto pdf = folder.path() / "bytes.pdf";
    // The explicit length 21 keeps the NUL byte and "after" (6 + 2 + 7 + 1 + 5 bytes), which the
    // literal alone would cut at the NUL.
    textPDF(std::string("before\xFF\xFE middle\0after", 21), pdf, token);
    const auto extracted = extractedText(pdf);
    EXPECT_NE(extracted.find("before"), std::string::npos);
    EXPECT_NE(extracted.find("after"), std::string::npos);
}

TEST(TextLayout, PagesNeedingMoreThanOneLayoutPieceEndOnCharacterBoundaries)
{
    // "e" with a combining acute accent is one character of three bytes; a page holds about three
    // times more bytes of it than of plain letters, so each page needs a larger piece of text.
    TempFolder folder;
    // Each piece is 3 bytes, so the text is 300,000 bytes long.
    const std::string text = repeated("e\xCC\x81", 100'000);
    auto layout = TextLayout::create(folder.path() / "accents.pdf", 595, 842, text, 12);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->textSize(), text.size());
    std::vector<std::size_t> drawnPerPage;
    // Each page resumes at the byte after the last one drawn; a page drawing nothing fails the
    // assertion and ends the loop.
    for (std::size_t position = 0; position < text.size();) {
        layout->beginPage();
        const std::size_t drawn = layout->drawFitting(position, textFrame);
        layout->endPage();
        ASSERT_GT(drawn, 0u);
        EXPECT_EQ(drawn % 3, 0u) << "page " << drawnPerPage.size() << " ends inside a character";
        drawnPerPage.push_back(drawn);
        position += drawn;
    }
    layout->close();
    ASSERT_GT(drawnPerPage.size(), 2u);
    EXPECT_GT(drawnPerPage.front(), 8192u);
    // Every full page holds the same; only the last one holds less.
    EXPECT_TRUE(std::all_of(drawnPerPage.begin(), drawnPerPage.end() - 1,
                            [&](std::size_t drawn) { return drawn == drawnPerPage.front(); }));
    EXPECT_LE(drawnPerPage.back(), drawnPerPage.front());
}

TEST(TextLayout, FrameLowerThanOneLineDrawsNothing)
{
    TempFolder folder;
    auto layout = TextLayout::create(folder.path() / "low.pdf", 595, 842, "some text", 12);
    ASSERT_TRUE(layout);
    layout->beginPage();
    // A frame 5 points tall cannot hold one 12-point line, while the full frame takes all 9 bytes
    // of "some text".
    EXPECT_EQ(layout->drawFitting(0, LayoutFrame{42, 42, 511, 5}), 0u);
    EXPECT_EQ(layout->drawFitting(0, LayoutFrame{42, 42, 511, 758}), 9u);
    layout->endPage();
    layout->close();
}

} // namespace
} // namespace sorvane::UniversalFormats
