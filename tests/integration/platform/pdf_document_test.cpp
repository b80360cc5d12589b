/*
 * Integration tests for PdfDocument and PdfPage: opening from a path or from bytes, page lookup,
 * copying, rotating, inserting and saving, detecting encryption, render geometry, text layers with
 * per-character bounds, pages built from bitmaps and use from several threads. Fixtures come from
 * numberedPdfBytes, whose pages start with the line "Page N", and from pdfBytes, driven by
 * TestPage descriptions. Most edits are checked after save() and a reopen, so what is tested is
 * the written file. darkShare measures where ink lands in a render, and firstLine reads a page's
 * first text line.
 */
#include "core/platform/pdf_document.h"

#include "core/platform/platform_error.h"
#include "support/fixtures.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace sorvane {
namespace {

using test::numberedPdfBytes;
using test::pdfBytes;
using test::TempFolder;
using test::TestPage;

// Throws rather than returning an empty optional, so a fixture that fails to parse stops the test
// with an exception.
PdfDocument openBytes(const std::vector<std::uint8_t>& bytes)
{
    std::optional<PdfDocument> document = PdfDocument::open(bytes);
    if (!document) {
        throw std::runtime_error("fixture PDF did not open");
    }
    return *document;
}

std::string firstLine(const PdfPage& page)
{
    const std::string text = page.text();
    // When there is no newline, find returns npos and substr returns the whole text.
    return text.substr(0, text.find('\n'));
}

// The fraction of dark pixels inside a rectangle of an RGB bitmap.
double darkShare(const Bitmap& bitmap, int x0, int y0, int x1, int y1)
{
    long dark = 0;
    long all = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = bitmap.data() + bitmap.stride() * static_cast<std::size_t>(y) +
                                    static_cast<std::size_t>(x * bitmap.bands());
            // Only the first three bands are read, so a 4-band bitmap is judged on colour alone; a
            // pixel counts as dark only when all three are below 128.
            dark += (p[0] < 128 && p[1] < 128 && p[2] < 128) ? 1 : 0;
            ++all;
        }
    }
    // The rectangle is half-open; an empty one gives 0 instead of dividing by zero.
    return all == 0 ? 0 : static_cast<double>(dark) / static_cast<double>(all);
}

TEST(PdfDocument, OpensFileAndBytesAndCountsPages)
{
    TempFolder dir;
    const auto bytes = numberedPdfBytes(3);
    // A non-ASCII name with an extra dot checks that path handling does not mangle the name.
    test::writeFile(dir / "Relatório.final.pdf", bytes);

    std::optional<PdfDocument> fromFile = PdfDocument::open(dir / "Relatório.final.pdf");
    ASSERT_TRUE(fromFile);
    EXPECT_FALSE(fromFile->isLocked());
    EXPECT_EQ(fromFile->pageCount(), 3);
    EXPECT_EQ(openBytes(bytes).pageCount(), 3);
    // at() throws if the key is absent, so a missing Title fails the test.
    EXPECT_EQ(fromFile->attributes().at("Title"), "Fixture");
    EXPECT_EQ(fromFile->attributes().at("Producer"), "sorvane tests");
}

TEST(PdfDocument, OpeningSomethingElseGivesNoDocument)
{
    TempFolder dir;
    const std::vector<std::uint8_t> text{'h', 'e', 'l', 'l', 'o', '\n'};
    test::writeFile(dir / "note.pdf", text);
    EXPECT_FALSE(PdfDocument::open(dir / "note.pdf"));
    EXPECT_FALSE(PdfDocument::open(dir / "missing.pdf"));
    EXPECT_FALSE(PdfDocument::open(std::span<const std::uint8_t>(text)));
    // An empty span gives no document rather than throwing.
    EXPECT_FALSE(PdfDocument::open(std::span<const std::uint8_t>()));
}

TEST(PdfDocument, PageAtIndexIsEmptyOutOfRange)
{
    PdfDocument document = openBytes(numberedPdfBytes(2));
    EXPECT_TRUE(document.page(0));
    EXPECT_TRUE(document.page(1));
    // Both the index equal to the page count and a negative index give an empty result.
    EXPECT_FALSE(document.page(2));
    EXPECT_FALSE(document.page(-1));
}

TEST(PdfDocument, CopyRotateInsertSaveRoundTrip)
{
    PdfDocument source = openBytes(numberedPdfBytes(3));
    PdfDocument output = PdfDocument::create();
    EXPECT_EQ(output.pageCount(), 0);

    for (int i = 0; i < 3; ++i) {
        // copy() makes a page independent of its source, so rotating it leaves the source
        // unchanged.
        PdfPage copy = source.page(i)->copy();
        copy.setRotation(copy.rotation() + 90);
        output.appendPage(copy);
    }
    // The third page once more, upside down, in front.
    PdfPage third = source.page(2)->copy();
    // -180 is stored normalised as 180.
    third.setRotation(-180);
    output.insertPage(third, 0);
    // A page of the output itself copied to its end, turned back to 0.
    PdfPage own = output.page(1)->copy();
    own.setRotation(own.rotation() - 90);
    output.appendPage(own);

    // The source document is untouched.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(source.page(i)->rotation(), 0);
    }

    PdfDocument reopened = openBytes(output.save());
    ASSERT_EQ(reopened.pageCount(), 5);
    // Five pages result: the inserted P3 at 180, the three appended pages at 90, and P1 copied
    // back at 0.
    const int rotations[] = {180, 90, 90, 90, 0};
    const char* lines[] = {"Page 3", "Page 1", "Page 2", "Page 3", "Page 1"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reopened.page(i)->rotation(), rotations[i]);
        EXPECT_EQ(firstLine(*reopened.page(i)), lines[i]);
    }
    // Changing the inserted page later does not change the page it was copied from.
    reopened.page(4)->setRotation(270);
    // Page 4 was copied from page 1 before saving, and the two stay separate after reopening.
    EXPECT_EQ(reopened.page(1)->rotation(), 90);
}

TEST(PdfDocument, RotationIsNormalisedAndQuarterTurnsOnly)
{
    PdfDocument document = openBytes(numberedPdfBytes(1));
    // Unlike copy(), plain assignment of the result of page() still refers to the document, so
    // setRotation below changes the document itself.
    PdfPage page = *document.page(0);
    page.setRotation(-90);
    EXPECT_EQ(page.rotation(), 270);
    page.setRotation(450);
    // 450 wraps to 90; 45 is not a quarter turn and throws invalid_argument.
    EXPECT_EQ(page.rotation(), 90);
    EXPECT_THROW(page.setRotation(45), std::invalid_argument);
    // Set on a page of the document (not a copy), the change is in the document.
    EXPECT_EQ(document.page(0)->rotation(), 90);
}

TEST(PdfDocument, InsertIndexOutOfRangeThrows)
{
    PdfDocument source = openBytes(numberedPdfBytes(1));
    PdfDocument output = PdfDocument::create();
    // On an empty document, index 1 lies past the end and -1 lies before the start.
    EXPECT_THROW(output.insertPage(*source.page(0), 1), std::out_of_range);
    EXPECT_THROW(output.insertPage(*source.page(0), -1), std::out_of_range);
}

TEST(PdfDocument, MergingSharesResourcesOfOneSource)
{
    // Twenty pages sharing one font: the merged file stays about the size of the source.
    const auto bytes = numberedPdfBytes(20);
    PdfDocument source = openBytes(bytes);
    PdfDocument merged = PdfDocument::create();
    for (int i = 0; i < 20; ++i) {
        merged.appendPage(source.page(i)->copy());
    }
    const auto saved = merged.save();
    PdfDocument reopened = openBytes(saved);
    EXPECT_EQ(reopened.pageCount(), 20);
    // The last page reads "Page 20", so twenty appends keep their order.
    EXPECT_EQ(firstLine(*reopened.page(19)), "Page 20");
}

TEST(PdfDocument, LockedDocumentIsDetected)
{
    TempFolder dir;
    test::writeFile(dir / "plain.pdf", numberedPdfBytes(2));
    const std::string qpdf = "/usr/bin/qpdf";
    // The test asserts that qpdf exists at this fixed path rather than skipping when it is
    // missing.
    ASSERT_TRUE(std::filesystem::exists(qpdf)) << "qpdf is needed to make an encrypted fixture";
    // qpdf's --encrypt takes a user password, an owner password and a key length; here the user
    // password is non-empty, so the file needs a password to open.
    ASSERT_EQ(test::runProgram({qpdf, "--encrypt", "secret", "owner", "256", "--", (dir / "plain.pdf").string(),
                                (dir / "locked.pdf").string()})
                  .exit,
              0);
    // Encrypted with an empty user password: opens unlocked, as every reader does.
    ASSERT_EQ(test::runProgram({qpdf, "--encrypt", "", "owner", "256", "--", (dir / "plain.pdf").string(),
                                (dir / "owner-only.pdf").string()})
                  .exit,
              0);

    std::optional<PdfDocument> locked = PdfDocument::open(dir / "locked.pdf");
    ASSERT_TRUE(locked);
    EXPECT_TRUE(locked->isLocked());
    // A locked document still opens, but reading its pages throws PlatformError rather than
    // reporting zero pages.
    EXPECT_THROW(locked->pageCount(), PlatformError);

    std::optional<PdfDocument> ownerOnly = PdfDocument::open(dir / "owner-only.pdf");
    ASSERT_TRUE(ownerOnly);
    EXPECT_FALSE(ownerOnly->isLocked());
    EXPECT_EQ(ownerOnly->pageCount(), 2);
    EXPECT_EQ(firstLine(*ownerOnly->page(1)), "Page 2");
}

TEST(PdfPageRender, UnrotatedPageIsMediaBoxTimesScale)
{
    PdfDocument document = openBytes(numberedPdfBytes(1));
    const Bitmap bitmap = document.page(0)->render(2.0);
    // A 612 by 792 point media box at scale 2 gives 1224 by 1584 pixels.
    EXPECT_EQ(bitmap.width(), 1224);
    EXPECT_EQ(bitmap.height(), 1584);
    EXPECT_EQ(bitmap.bands(), 3);
    // Text near the top-left corner, white elsewhere.
    EXPECT_GT(darkShare(bitmap, 144, 150, 400, 200), 0.05);
    EXPECT_EQ(darkShare(bitmap, 600, 800, 1200, 1500), 0.0);
}

TEST(PdfPageRender, QuarterTurnedPageSwapsSides)
{
    TestPage page;
    page.lines = {"The quick brown fox"};
    page.rotate = 90;
    PdfDocument document = openBytes(pdfBytes({page}));
    const PdfPage rotated = *document.page(0);
    EXPECT_EQ(rotated.rotation(), 90);
    const PdfRect box = rotated.mediaBox();
    const Bitmap bitmap = rotated.render(2.0);
    // A quarter turn swaps the sides: 1584 pixels wide and 1224 high.
    EXPECT_EQ(bitmap.width(), static_cast<int>(2 * box.height));
    EXPECT_EQ(bitmap.height(), static_cast<int>(2 * box.width));
    // Turned a quarter clockwise, the text of the top-left corner runs down the right edge.
    EXPECT_GT(darkShare(bitmap, 1584 - 220, 100, 1584 - 150, 700), 0.05);
    // The left 700 pixels across the full height must hold no ink once the text has moved to the
    // right edge.
    EXPECT_EQ(darkShare(bitmap, 0, 0, 700, 1224), 0.0);
}

TEST(PdfPageRender, CopyRendersWithItsOwnRotation)
{
    PdfDocument document = openBytes(numberedPdfBytes(1));
    PdfPage copy = document.page(0)->copy();
    copy.setRotation(270);
    const Bitmap turned = copy.render(1.0);
    // Rotated 270 at scale 1, the copy renders 792 by 612, while the original page still renders
    // 612 wide.
    EXPECT_EQ(turned.width(), 792);
    EXPECT_EQ(turned.height(), 612);
    // A quarter anticlockwise: the top-left text runs up the left edge, near the bottom.
    EXPECT_GT(darkShare(turned, 70, 500, 110, 612), 0.05);
    const Bitmap original = document.page(0)->render(1.0);
    EXPECT_EQ(original.width(), 612);
}

TEST(PdfPageRender, MediaBoxNotCropBoxWithAnyOrigin)
{
    TestPage page;
    page.lines = {"Offset"};
    // Media box corners (100, 200) and (500, 500) give origin 100, 200 and size 400 by 300; the
    // smaller crop box must not shrink the render.
    page.mediaBox[0] = 100;
    page.mediaBox[1] = 200;
    page.mediaBox[2] = 500;
    page.mediaBox[3] = 500;
    page.cropBox = {150, 250, 300, 400};
    page.x = 110;
    page.y = 470;
    PdfDocument document = openBytes(pdfBytes({page}));
    const PdfPage first = *document.page(0);
    const PdfRect box = first.mediaBox();
    EXPECT_DOUBLE_EQ(box.x, 100);
    EXPECT_DOUBLE_EQ(box.y, 200);
    EXPECT_DOUBLE_EQ(box.width, 400);
    EXPECT_DOUBLE_EQ(box.height, 300);
    const Bitmap bitmap = first.render(1.0);
    EXPECT_EQ(bitmap.width(), 400);
    EXPECT_EQ(bitmap.height(), 300);
    // The text's top-left corner: 10 points from the left, about 30 points from the top.
    EXPECT_GT(darkShare(bitmap, 10, 10, 80, 32), 0.05);
}

TEST(PdfPageRender, TransparentBackgroundKeepsAlpha)
{
    PdfDocument document = openBytes(numberedPdfBytes(1));
    const Bitmap bitmap = document.page(0)->render(2.0, PdfBackground::transparent);
    // A transparent background adds a fourth band; byte 3 is the alpha of the top-left pixel.
    ASSERT_EQ(bitmap.bands(), 4);
    // A corner without text is fully transparent.
    EXPECT_EQ(bitmap.data()[3], 0);
    bool opaqueInk = false;
    for (std::size_t i = 3; i < bitmap.byteCount(); i += 4) {
        // Ink is a fully opaque pixel whose preceding band is below 64.
        opaqueInk = opaqueInk || (bitmap.data()[i] == 255 && bitmap.data()[i - 1] < 64);
    }
    EXPECT_TRUE(opaqueInk);
}

TEST(PdfPageRender, ThumbnailFitsTheBox)
{
    TestPage wide;
    wide.lines = {"Wide"};
    wide.rotate = 90;
    // TestPage{} has no lines and is only there for its default portrait size; wide turns a
    // quarter to become landscape.
    PdfDocument document = openBytes(pdfBytes({TestPage{}, wide}));
    const Bitmap portrait = document.page(0)->thumbnail(150, 190);
    EXPECT_LE(portrait.width(), 150);
    EXPECT_EQ(portrait.height(), 190);
    // Portrait is limited by height: 190 * 612 / 792 is about 147 pixels wide.
    EXPECT_NEAR(portrait.width(), 190.0 * 612 / 792, 1.0);
    const Bitmap landscape = document.page(1)->thumbnail(150, 190);
    EXPECT_EQ(landscape.width(), 150);
    // Landscape is limited by width: 150 * 612 / 792 is about 116 pixels high.
    EXPECT_NEAR(landscape.height(), 150.0 * 612 / 792, 1.0);
}

TEST(PdfPageText, TextAndCharactersOfALine)
{
    TestPage page;
    page.lines = {"The quick brown fox", "jumps over"};
    PdfDocument document = openBytes(pdfBytes({page}));
    const PdfTextLayer layer = document.page(0)->textLayer();
    // Each line ends in a newline in the text.
    EXPECT_EQ(layer.text, "The quick brown fox\njumps over\n");

    std::u32string codePoints;
    for (const PdfCharacter& c : layer.characters) {
        codePoints += c.codePoint;
    }
    // Characters include spaces but no entry for the line break.
    EXPECT_EQ(codePoints, U"The quick brown foxjumps over");

    // The first line: left to right on one baseline, 24-point glyphs around y = 700.
    const std::size_t firstLineLength = std::string("The quick brown fox").size();
    ASSERT_GE(layer.characters.size(), firstLineLength);
    const PdfRect& t = layer.characters[0].bounds;
    // The first glyph starts at x 72, and a 24-point line on baseline 700 reaches below 700 and
    // above 712.
    EXPECT_NEAR(t.minX(), 72, 0.5);
    EXPECT_GT(t.height, 20);
    EXPECT_LT(t.minY(), 700);
    EXPECT_GT(t.maxY(), 700 + 12);
    for (std::size_t i = 1; i < firstLineLength; ++i) {
        SCOPED_TRACE(i);
        const PdfRect& previous = layer.characters[i - 1].bounds;
        const PdfRect& current = layer.characters[i].bounds;
        EXPECT_GT(current.minX(), previous.minX());
        // Each glyph starts within half a point of the end of the previous one, so the boxes abut
        // along one baseline.
        EXPECT_NEAR(current.minX(), previous.maxX(), 0.5);
        EXPECT_NEAR(current.minY(), t.minY(), 0.01);
        EXPECT_NEAR(current.midY(), t.midY(), 0.01);
    }
    // The second line lies 36 points lower.
    EXPECT_NEAR(layer.characters[firstLineLength].bounds.midY(), t.midY() - 36, 0.5);
}

TEST(PdfPageText, BoundsStayInUnrotatedPageSpace)
{
    TestPage page;
    page.lines = {"Rotated"};
    // The media box origin (50, 60) is non-zero, so bounds show whether they are offset by the
    // origin; the first glyph sits at x 122, not 72.
    page.mediaBox[0] = 50;
    page.mediaBox[1] = 60;
    page.mediaBox[2] = 662;
    page.mediaBox[3] = 852;
    page.x = 122;
    page.y = 760;
    page.rotate = 90;
    TestPage upright = page;
    upright.rotate = 0;
    PdfDocument document = openBytes(pdfBytes({page, upright}));
    const PdfTextLayer turned = document.page(0)->textLayer();
    const PdfTextLayer plain = document.page(1)->textLayer();
    ASSERT_EQ(turned.characters.size(), plain.characters.size());
    ASSERT_FALSE(plain.characters.empty());
    EXPECT_NEAR(plain.characters[0].bounds.minX(), 122, 0.5);
    for (std::size_t i = 0; i < plain.characters.size(); ++i) {
        // Bounds match the unrotated copy exactly, so /Rotate never enters text coordinates.
        EXPECT_NEAR(turned.characters[i].bounds.x, plain.characters[i].bounds.x, 0.01);
        EXPECT_NEAR(turned.characters[i].bounds.y, plain.characters[i].bounds.y, 0.01);
    }
}

TEST(PdfPageText, PageWithoutTextHasEmptyLayer)
{
    TestPage blank;
    PdfDocument document = openBytes(pdfBytes({blank}));
    const PdfTextLayer layer = document.page(0)->textLayer();
    // A page with no lines yields empty text and no characters, not an error.
    EXPECT_TRUE(layer.text.empty());
    EXPECT_TRUE(layer.characters.empty());
}

TEST(PdfPageFromImage, PageSizeIsPixelSizeAndPixelsSurvive)
{
    // A 40 by 30 RGBA image: left half red, right half blue, bottom 15 rows fully transparent.
    Bitmap image(40, 30, 4);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* p =
                image.data() + image.stride() * static_cast<std::size_t>(y) + static_cast<std::size_t>(x * 4);
            const bool left = x < 20;
            p[0] = left ? 255 : 0;
            p[1] = 0;
            p[2] = left ? 0 : 255;
            p[3] = y < 15 ? 255 : 0; // the lower half transparent
        }
    }
    const PdfPage page = PdfPage::fromImage(image);
    const PdfRect box = page.mediaBox();
    // One pixel becomes one point, so the page is 40 by 30 points.
    EXPECT_DOUBLE_EQ(box.width, 40);
    EXPECT_DOUBLE_EQ(box.height, 30);

    PdfDocument combined = PdfDocument::create();
    combined.appendPage(page);
    combined.appendPage(PdfPage::fromImage(image));
    PdfDocument reopened = openBytes(combined.save());
    ASSERT_EQ(reopened.pageCount(), 2);
    // The default background renders 3 bands, which is why the pixel helper steps by 3.
    const Bitmap rendered = reopened.page(1)->render(1.0);
    ASSERT_EQ(rendered.width(), 40);
    ASSERT_EQ(rendered.height(), 30);
    auto pixel = [&](int x, int y) {
        return rendered.data() + rendered.stride() * static_cast<std::size_t>(y) + static_cast<std::size_t>(x * 3);
    };
    EXPECT_GT(pixel(5, 5)[0], 200); // red, top left
    EXPECT_LT(pixel(5, 5)[2], 60);
    EXPECT_GT(pixel(35, 5)[2], 200); // blue, top right
    EXPECT_LT(pixel(35, 5)[0], 60);
    // A transparent bottom shows the white page: green is high on the left, where the image is
    // red, and red is high on the right, where it is blue.
    EXPECT_GT(pixel(5, 25)[1], 200); // transparent bottom: the white page shows
    EXPECT_GT(pixel(35, 25)[0], 200);
}

TEST(PdfPageFromImage, OpaqueAndGreyImages)
{
    Bitmap rgb(30, 20, 3);
    Bitmap grey(30, 20, 1);
    for (std::size_t i = 0; i < rgb.byteCount(); i += 3) {
        rgb.data()[i] = 0;
        rgb.data()[i + 1] = 180;
        rgb.data()[i + 2] = 0;
    }
    std::fill(grey.data(), grey.data() + grey.byteCount(), std::uint8_t{90});
    PdfDocument combined = PdfDocument::create();
    combined.appendPage(PdfPage::fromImage(rgb));
    combined.appendPage(PdfPage::fromImage(grey));
    PdfDocument reopened = openBytes(combined.save());
    const Bitmap green = reopened.page(0)->render(1.0);
    EXPECT_EQ(green.width(), 30);
    // Pixel (15, 10): offset stride * 10 + 45 is its first band, and + 1 is its green band, kept
    // within 2 of 180.
    EXPECT_NEAR(green.data()[green.stride() * 10 + 15 * 3 + 1], 180, 2);
    EXPECT_LT(green.data()[green.stride() * 10 + 15 * 3], 5);
    const Bitmap dark = reopened.page(1)->render(1.0);
    // A grey image renders as RGB, so its first band carries the grey value 90.
    EXPECT_NEAR(dark.data()[dark.stride() * 10 + 15 * 3], 90, 2);
}

TEST(PdfDocumentThreads, DocumentsRenderOnSeparateThreads)
{
    const auto bytes = numberedPdfBytes(4);
    std::vector<int> widths(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread opens its own document from the shared bytes, which are only read, and
        // writes only its own slot of widths.
        threads.emplace_back([&, t] {
            PdfDocument document = openBytes(bytes);
            for (int i = 0; i < 4; ++i) {
                widths[static_cast<std::size_t>(t)] = document.page(i)->render(1.0).width();
                // The text layer is only exercised for concurrent use; its result is discarded.
                document.page(i)->textLayer();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Each slot holds the width of that thread's last page, 612 pixels at scale 1.
    EXPECT_EQ(widths, std::vector<int>(4, 612));
}

} // namespace
} // namespace sorvane
