/*
 * Widget tests of the PDF page editor on the ViewTest fixture. They cover paging through twelve
 * tiles at a time, each tile's move, turn and remove buttons, thumbnail requests and their
 * failure, and the options sent on save. Each test scripts the host's thumbnail reply, opens the
 * palette on one PDF and chooses edit_pdf. It then clicks real buttons, settling the loop after
 * each click.
 */
#include "app/editor/page_tile.h"
#include "app/editor/pdf_editor_view.h"
#include "app/widgets/glyph_button.h"
#include "view_fixture.h"

#include <QBuffer>
#include <QImage>

namespace sorvane::app {
namespace {

using channel::List;
using test::pdfMap;
using test::ViewTest;

// The editor on one PDF whose host draws every page but `brokenPage` as a tiny PNG.
class EditorTest : public ViewTest {
protected:
    // The default of -1 matches no index, so by default every page draws.
    void openEditor(int pages, int brokenPage = -1)
    {
        host.respond("thumbnail", [brokenPage](const channel::MethodCall& call, const channel::MethodReply& reply) {
            if (call.arguments["index"].asInt() == brokenPage) {
                reply.error("preview", "The page could not be drawn.");
                return;
            }
            // A portrait page.
            QImage page(10, 14, QImage::Format_RGB32);
            page.fill(Qt::white);
            // The PNG is encoded in memory through a QBuffer and sent back as raw Bytes.
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            page.save(&buffer, "PNG");
            const channel::Bytes png(bytes.begin(), bytes.end());
            reply.success(png);
        });
        open({pdfMap("Report.pdf", pages)});
        choose("edit_pdf");
        test::settle();
    }

    // Assumes the editor stage is showing, since the found child is dereferenced.
    PdfEditorView& editor() { return *view->findChild<PdfEditorView*>(); }

    std::vector<int> shownPages()
    {
        std::vector<int> out;
        for (PageTile* tile : editor().tiles())
            out.push_back(tile->page());
        return out;
    }

    PageTile& tile(std::size_t position) { return *editor().tiles().at(position); }

    void click(QAbstractButton* button)
    {
        // QAbstractButton::click does nothing on a disabled button, so the assertion keeps a wrong
        // enabled state from passing silently.
        ASSERT_TRUE(button->isEnabled());
        button->click();
        test::settle();
    }
};

TEST_F(EditorTest, TwentyFivePagesShowTwelveAtATime)
{
    // With 25 pages at twelve per window, the windows start at 0, 12 and 24, and the last holds
    // one page.
    openEditor(25);
    EXPECT_EQ(shownPages(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(editor().rangeText(), QStringLiteral("1\u201312 of 25 pages"));
    EXPECT_FALSE(find(QStringLiteral("editor-previous"))->isEnabled());
    click(find<QAbstractButton>(QStringLiteral("editor-next")));
    EXPECT_EQ(editor().firstIndex(), 12);
    EXPECT_EQ(editor().rangeText(), QStringLiteral("13\u201324 of 25 pages"));
    click(find<QAbstractButton>(QStringLiteral("editor-next")));
    EXPECT_EQ(shownPages(), std::vector<int>{24});
    EXPECT_EQ(editor().rangeText(), QStringLiteral("25\u201325 of 25 pages"));
    EXPECT_FALSE(find(QStringLiteral("editor-next"))->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("editor-previous"))->isEnabled());
}

TEST_F(EditorTest, RemovingTheOnlyPageOfTheLastWindowGoesBackTwelve)
{
    openEditor(25);
    click(find<QAbstractButton>(QStringLiteral("editor-next")));
    click(find<QAbstractButton>(QStringLiteral("editor-next")));
    // This removes page 24, the only tile in the window at 24. That leaves 24 pages, so the window
    // moves back to start at 12.
    click(tile(0).remove());
    EXPECT_EQ(controller().pageOrder().size(), 24u);
    EXPECT_EQ(editor().firstIndex(), 12);
    EXPECT_EQ(editor().rangeText(), QStringLiteral("13\u201324 of 24 pages"));
}

TEST_F(EditorTest, ButtonsFollowThePagesPlace)
{
    openEditor(2);
    // The first tile cannot move earlier and the last cannot move later; accessible names use
    // one-based page numbers.
    EXPECT_FALSE(tile(0).earlier()->isEnabled());
    EXPECT_TRUE(tile(0).later()->isEnabled());
    EXPECT_FALSE(tile(1).later()->isEnabled());
    EXPECT_EQ(tile(1).earlier()->accessibleName(), QStringLiteral("Move page 2 earlier"));
    EXPECT_EQ(tile(1).remove()->accessibleName(), QStringLiteral("Remove page 2"));
    click(tile(0).later());
    EXPECT_EQ(controller().pageOrder(), (std::vector<int>{1, 0}));
    click(tile(0).remove());
    EXPECT_EQ(controller().pageOrder(), std::vector<int>{0});
    // With one page left it cannot be removed.
    EXPECT_FALSE(tile(0).remove()->isEnabled());
}

TEST_F(EditorTest, ThumbnailsAreAskedForOnceAndTurnWithoutANewRequest)
{
    openEditor(3);
    ASSERT_TRUE(test::runUntil([&] { return tile(0).thumbnailState() == PageTile::Thumbnail::ready; }));
    // Opening sends one request per page, each with index, path and a double scale.
    EXPECT_EQ(host.callsOf("thumbnail").size(), 3u);
    EXPECT_EQ(host.callsOf("thumbnail")[1].arguments["index"], channel::Value(1));
    EXPECT_EQ(host.callsOf("thumbnail")[1].arguments["path"], channel::Value("/home/user/Documents/Report.pdf"));
    EXPECT_TRUE(host.callsOf("thumbnail")[1].arguments["scale"].isDouble());
    // Turning and moving reuse the image already loaded, so the request count stays at three.
    click(tile(1).rotate());
    click(tile(1).rotate());
    EXPECT_EQ(tile(1).quarterTurns(), 2);
    EXPECT_EQ(tile(1).thumbnailState(), PageTile::Thumbnail::ready);
    click(tile(0).later());
    EXPECT_EQ(host.callsOf("thumbnail").size(), 3u);
}

TEST_F(EditorTest, APageWithoutAThumbnailCanStillBeMovedTurnedAndRemoved)
{
    openEditor(3, 1);
    // Page 1's request fails, yet its buttons still change the controller's rotations and order.
    ASSERT_TRUE(test::runUntil([&] { return tile(1).thumbnailState() == PageTile::Thumbnail::failed; }));
    click(tile(1).rotate());
    EXPECT_EQ(controller().rotations().at("1"), 90);
    click(tile(1).earlier());
    EXPECT_EQ(controller().pageOrder(), (std::vector<int>{1, 0, 2}));
    click(tile(0).remove());
    EXPECT_EQ(controller().pageOrder(), (std::vector<int>{0, 2}));
}

TEST_F(EditorTest, SavingSendsTheNewOrderAndTurns)
{
    openEditor(3);
    // Moving the last tile earlier gives 0, 2, 1, and turning tile 0 records 90 under page 0. No
    // wait is needed before the check, because click settles the loop.
    click(tile(2).earlier());
    click(tile(0).rotate());
    click(find<QAbstractButton>(QStringLiteral("editor-save")));
    ASSERT_EQ(host.callsOf("startJob").size(), 1u);
    const channel::Value options = host.callsOf("startJob")[0].arguments["options"];
    EXPECT_EQ(options["pages"], channel::Value(List{0, 2, 1}));
    EXPECT_EQ(options["rotations"], channel::Value(channel::Map{{"0", 90}}));
}

TEST_F(EditorTest, ADocumentWithoutAPageCountShowsAnEmptyGrid)
{
    host.selection["files"] = List{test::fileMap("odd.pdf", "pdf", "unknown pages")};
    openEditor(0);
    EXPECT_TRUE(editor().tiles().empty());
    // With zero pages the range text still appears and reads 1 to 0 of 0.
    EXPECT_EQ(editor().rangeText(), QStringLiteral("1\u20130 of 0 pages"));
}

} // namespace
} // namespace sorvane::app
