#include "core/platform/ocr.h"

#include "core/platform/image.h"
#include "core/platform/pdf_document.h"
#include "core/platform/platform_error.h"
#include "support/fixtures.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace sorvane {
namespace {

using test::pdfBytes;
using test::TestPage;

Bitmap renderLines(std::vector<std::string> lines, PdfBackground background = PdfBackground::white)
{
    TestPage page;
    page.lines = std::move(lines);
    std::optional<PdfDocument> document = PdfDocument::open(pdfBytes({page}));
    if (!document) {
        throw std::runtime_error("fixture PDF did not open");
    }
    return document->page(0)->render(2.0, background);
}

TEST(TextRecognizer, ReadsARenderedLine)
{
    TextRecognizer recognizer;
    const std::vector<std::string> lines = recognizer.recognize(renderLines({"The quick brown fox"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "The quick brown fox");
}

TEST(TextRecognizer, LinesComeInReadingOrder)
{
    TextRecognizer recognizer;
    const std::vector<std::string> lines =
        recognizer.recognize(renderLines({"First line of text", "Second line follows", "Third and last"}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "First line of text");
    EXPECT_EQ(lines[1], "Second line follows");
    EXPECT_EQ(lines[2], "Third and last");
    // The same recognizer serves the next page.
    EXPECT_EQ(recognizer.recognize(renderLines({"Another page"})), std::vector<std::string>{"Another page"});
}

TEST(TextRecognizer, TransparentBackgroundReadsAsWhite)
{
    TextRecognizer recognizer;
    const std::vector<std::string> lines =
        recognizer.recognize(renderLines({"The quick brown fox"}, PdfBackground::transparent));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "The quick brown fox");
}

TEST(TextRecognizer, ReadsAnImageFile)
{
    test::TempFolder dir;
    test::writeFile(dir / "scan.png", encodeImage(renderLines({"Jumps over the lazy dog"}), ImageFormat::png, 0.9));
    TextRecognizer recognizer;
    const std::vector<std::string> lines = recognizer.recognize(dir / "scan.png");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Jumps over the lazy dog");
    EXPECT_THROW(recognizer.recognize(dir / "missing.png"), PlatformError);
}

TEST(TextRecognizer, BlankPageGivesNoLines)
{
    Bitmap blank(600, 400, 3);
    std::memset(blank.data(), 255, blank.byteCount());
    TextRecognizer recognizer;
    EXPECT_TRUE(recognizer.recognize(blank).empty());
}

} // namespace
} // namespace sorvane
