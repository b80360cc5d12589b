/*
 * Integration tests for text recognition and the invisible text layer. renderLines builds a
 * one-page fixture PDF from the given lines and renders it at 2 pixels per point;
 * TextRecognizer::recognize is then checked on such bitmaps, on a PNG file read from disk and on a
 * blank bitmap. The TextLayerWriter test feeds three bitmaps through addPage, calls finish, then
 * reopens the written PDF to check page sizes, extracted text and that nothing is visibly painted.
 */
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

// Throws instead of returning an empty bitmap, so a broken fixture fails the test loudly rather
// than dereferencing an empty optional.
Bitmap renderLines(std::vector<std::string> lines, PdfBackground background = PdfBackground::white)
{
    TestPage page;
    page.lines = std::move(lines);
    std::optional<PdfDocument> document = PdfDocument::open(pdfBytes({page}));
    if (!document) {
        throw std::runtime_error("fixture PDF did not open");
    }
    // Scale 2.0 is the density the layer test relies on when it halves bitmap sizes to get page
    // sizes in points.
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
    // Going through a PNG on disk tests the path overload, which decodes the file before
    // recognizing it.
    test::writeFile(dir / "scan.png", encodeImage(renderLines({"Jumps over the lazy dog"}), ImageFormat::png, 0.9));
    TextRecognizer recognizer;
    const std::vector<std::string> lines = recognizer.recognize(dir / "scan.png");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Jumps over the lazy dog");
    // A missing file throws PlatformError, unlike a blank image, which yields an empty list.
    EXPECT_THROW(recognizer.recognize(dir / "missing.png"), PlatformError);
}

TEST(TextRecognizer, BlankPageGivesNoLines)
{
    // Three bands all set to 255 make an opaque white RGB image with no text.
    Bitmap blank(600, 400, 3);
    std::memset(blank.data(), 255, blank.byteCount());
    TextRecognizer recognizer;
    EXPECT_TRUE(recognizer.recognize(blank).empty());
}

// The text layer file: one page per image at 2 pixels per point, the same lines as recognize()
// gives, the words readable from the file (our own text extraction); a blank image makes an empty
// page. An image with alpha is read over white here too.
TEST(TextLayerWriter, WritesOnePageOfInvisibleTextPerImage)
{
    test::TempFolder dir;
    TextRecognizer recognizer;
    const Bitmap first = renderLines({"First line of text", "Second line follows"});
    Bitmap blank(300, 200, 3);
    std::memset(blank.data(), 255, blank.byteCount());
    {
        // The space and brackets in the name check that such characters pass through to the
        // written file; the inner scope ends the writer's life before the file is reopened.
        TextLayerWriter layer(recognizer, dir / "layer [1].pdf");
        // addPage returns the same lines a direct recognize() call gives for that bitmap.
        EXPECT_EQ(layer.addPage(first), recognizer.recognize(first));
        EXPECT_TRUE(layer.addPage(blank).empty());
        EXPECT_EQ(layer.addPage(renderLines({"The quick brown fox"}, PdfBackground::transparent)),
                  std::vector<std::string>{"The quick brown fox"});
        layer.finish();
    }
    const std::optional<PdfDocument> written = PdfDocument::open(dir / "layer [1].pdf");
    ASSERT_TRUE(written);
    ASSERT_EQ(written->pageCount(), 3);
    // At 2 pixels per point, a bitmap 1224 pixels wide becomes a page 612 points wide.
    EXPECT_NEAR(written->page(0)->mediaBox().width, first.width() / 2.0, 0.01);
    EXPECT_NEAR(written->page(0)->mediaBox().height, first.height() / 2.0, 0.01);
    // The 300-pixel blank image gives a 150-point page.
    EXPECT_NEAR(written->page(1)->mediaBox().width, 150, 0.01);
    // Each word carries the space that follows it, up to the last word of its block.
    EXPECT_EQ(written->page(0)->text(), "First line of text \nSecond line follows\n");
    EXPECT_EQ(written->page(1)->text(), "");
    // Nothing is painted: the page renders white.
    const Bitmap shown = written->page(0)->render(1.0);
    // Every byte must stay 255, so the text is present for extraction but drawn invisibly.
    for (std::size_t i = 0; i < shown.byteCount(); ++i)
        ASSERT_EQ(shown.data()[i], 255) << "painted at byte " << i;

    // A name without the .pdf extension and a folder that does not exist both fail when the writer
    // is constructed, not later at finish.
    EXPECT_THROW(TextLayerWriter(recognizer, dir / "layer.txt"), PlatformError);
    EXPECT_THROW(TextLayerWriter(recognizer, dir / "missing" / "layer.pdf"), PlatformError);
}

} // namespace
} // namespace sorvane
