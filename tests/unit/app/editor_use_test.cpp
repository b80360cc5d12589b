// The page editor as people rearrange a document: dragging tiles with the mouse (the drop bar,
// scrolling at the edge), moving them with Ctrl+arrows, selecting several and turning or removing
// them together, and taking changes back with Ctrl+Z until the new PDF is saved. Each test runs
// the whole app on its channel, in a window the size the host gives the editor.
#include "app/editor/page_drag.h"
#include "app/editor/page_tile.h"
#include "app/editor/pdf_editor_view.h"
#include "app/widgets/glyph_button.h"
#include "view_fixture.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QScrollBar>
#include <QTest>

namespace sorvane::app {
namespace {

using channel::List;
using channel::Map;
using channel::Value;
using test::pdfMap;
using test::ViewTest;
using Pages = std::vector<int>;

class EditorUseTest : public ViewTest {
protected:
    void openEditor(int pages)
    {
        host.respond("thumbnail", [](const channel::MethodCall&, const channel::MethodReply& reply) {
            QImage page(10, 14, QImage::Format_RGB32);
            page.fill(Qt::white);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            page.save(&buffer, "PNG");
            reply.success(channel::Bytes(bytes.begin(), bytes.end()));
        });
        open({pdfMap("Report.pdf", pages)});
        choose("edit_pdf");
        // The size the host gives the editor, active so that its keys reach it.
        view->resize(440, 560);
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        test::settle();
    }

    PdfEditorView& editor() { return *view->findChild<PdfEditorView*>(); }
    PageTile* tile(std::size_t slot) { return editor().tiles().at(slot); }
    const Pages& order() { return controller().pageOrder(); }
    QScrollBar* bar() { return editor().findChild<QAbstractScrollArea*>()->verticalScrollBar(); }
    QWidget* viewport() { return editor().findChild<QAbstractScrollArea*>()->viewport(); }
    DropIndicator* indicator() { return editor().findChild<DropIndicator*>(); }

    // The point in `from`'s coordinates that lies at `at` in `to`'s.
    static QPoint over(QWidget* from, QWidget* to, QPoint at) { return from->mapFromGlobal(to->mapToGlobal(at)); }

    // The left button goes down on the tile's picture and the pointer moves in steps to `at`
    // (in `target`'s coordinates); the events go to the pressed tile, as the mouse grab sends them.
    void pressAndMove(PageTile* held, QWidget* target, QPoint at)
    {
        const QPoint start(held->width() / 2, 40);
        QTest::mousePress(held, Qt::LeftButton, {}, start);
        const QPoint end = over(held, target, at);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(held, start + (end - start) * step / 4);
        test::settle();
    }
    void release(PageTile* held, QWidget* target, QPoint at)
    {
        QTest::mouseRelease(held, Qt::LeftButton, {}, over(held, target, at));
        test::settle();
    }

    // Points on the left and right half of a tile of the first row, clear of the pages' edges
    // (where a held drag scrolls them).
    static QPoint leftHalf(PageTile* t) { return {t->width() / 4, 100}; }
    static QPoint rightHalf(PageTile* t) { return {t->width() * 3 / 4, 100}; }

    void clickTile(std::size_t slot, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseClick(tile(slot), Qt::LeftButton, keys, QPoint(tile(slot)->width() / 2, 40));
        test::settle();
    }

    static void key(int key, Qt::KeyboardModifiers keys = {})
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, static_cast<Qt::Key>(key), keys);
        test::settle();
    }

    // True when the widget is whole inside the pages' visible part.
    ::testing::AssertionResult inView(const QWidget* widget)
    {
        const QRect port(viewport()->mapToGlobal(QPoint(0, 0)), viewport()->size());
        const QRect box(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        if (port.contains(box))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "out of view: " << box.y() << "+" << box.height() << " in " << port.y() << "+" << port.height();
    }
};

TEST_F(EditorUseTest, DraggingATileShowsTheDropBarAndPutsThePageThere)
{
    openEditor(6);
    // Page 1 held over the right half of page 2: the bar stands after page 2.
    pressAndMove(tile(0), tile(1), rightHalf(tile(1)));
    EXPECT_EQ(editor().dropPosition(), 2);
    ASSERT_TRUE(indicator()->isVisible());
    ASSERT_TRUE(indicator()->line().has_value());
    const QRect second = tile(1)->geometry();
    EXPECT_GT(indicator()->line()->x1(), second.center().x());
    EXPECT_LE(indicator()->line()->y1(), second.center().y());
    EXPECT_GE(indicator()->line()->y2(), second.center().y());
    EXPECT_TRUE(tile(0)->isDragged());
    EXPECT_NE(editor().findChild<DragGhost*>(), nullptr);
    EXPECT_EQ(order(), (Pages{0, 1, 2, 3, 4, 5})) << "nothing moves before the drop";

    release(tile(0), tile(1), rightHalf(tile(1)));
    EXPECT_EQ(order(), (Pages{1, 0, 2, 3, 4, 5}));
    EXPECT_FALSE(indicator()->isVisible());
    EXPECT_FALSE(editor().dropPosition().has_value());
    EXPECT_FALSE(tile(1)->isDragged());
    EXPECT_EQ(QApplication::focusWidget(), tile(1)) << "the keyboard follows the page";
    EXPECT_EQ(editor().selectedPages(), Pages{0});

    // Page 4 (second row) to the front: over the left half of the first tile.
    bar()->setValue(0);
    pressAndMove(tile(3), tile(0), leftHalf(tile(0)));
    EXPECT_EQ(editor().dropPosition(), 0);
    EXPECT_LT(indicator()->line()->x1(), tile(0)->geometry().center().x());
    release(tile(3), tile(0), leftHalf(tile(0)));
    EXPECT_EQ(order(), (Pages{3, 1, 0, 2, 4, 5}));
}

TEST_F(EditorUseTest, ADragThatGoesNowhereChangesNothing)
{
    openEditor(4);
    // Dropped on its own place: no change to take back.
    pressAndMove(tile(1), tile(1), rightHalf(tile(1)));
    release(tile(1), tile(1), rightHalf(tile(1)));
    EXPECT_EQ(order(), (Pages{0, 1, 2, 3}));
    EXPECT_FALSE(controller().canUndoPageEdit());

    // Escape while dragging puts it back, and the palette stays.
    pressAndMove(tile(0), tile(1), rightHalf(tile(1)));
    ASSERT_TRUE(indicator()->isVisible());
    key(Qt::Key_Escape);
    EXPECT_FALSE(indicator()->isVisible());
    EXPECT_TRUE(host.callsOf("hide").empty());
    release(tile(0), tile(1), rightHalf(tile(1)));
    EXPECT_EQ(order(), (Pages{0, 1, 2, 3}));

    // Released far outside the pages: nothing.
    pressAndMove(tile(0), &editor(), QPoint(editor().width() / 2, -200));
    EXPECT_FALSE(indicator()->isVisible());
    release(tile(0), &editor(), QPoint(editor().width() / 2, -200));
    EXPECT_EQ(order(), (Pages{0, 1, 2, 3}));
}

TEST_F(EditorUseTest, HoldingADragAtTheBottomEdgeScrollsThePages)
{
    openEditor(12);
    ASSERT_EQ(bar()->value(), 0);
    ASSERT_GT(bar()->maximum(), 300) << "twelve tiles should not fit the window";
    // Page 1 held just above the pages' bottom edge: they scroll until the end.
    pressAndMove(tile(0), viewport(), QPoint(viewport()->width() / 4, viewport()->height() - 4));
    ASSERT_TRUE(test::runUntil([&] { return bar()->value() == bar()->maximum(); }, 8000))
        << "scrolled to " << bar()->value() << " of " << bar()->maximum();
    // The bar follows what is under the pointer now: the last row.
    EXPECT_GE(*editor().dropPosition(), 10);
    release(tile(0), viewport(), QPoint(viewport()->width() / 4, viewport()->height() - 4));
    EXPECT_GE(std::find(order().begin(), order().end(), 0) - order().begin(), 9);

    // And at the top edge back up.
    PageTile* held = editor().tiles().at(10);
    pressAndMove(held, viewport(), QPoint(viewport()->width() / 4, 3));
    ASSERT_TRUE(test::runUntil([&] { return bar()->value() == 0; }, 8000));
    EXPECT_LE(*editor().dropPosition(), 1);
    release(held, viewport(), QPoint(viewport()->width() / 4, 3));
}

TEST_F(EditorUseTest, SelectingWithClicksAndKeys)
{
    openEditor(8);
    clickTile(2);
    EXPECT_EQ(editor().selectedPages(), Pages{2});
    EXPECT_TRUE(tile(2)->isSelected());
    clickTile(5, Qt::ControlModifier);
    EXPECT_EQ(editor().selectedPages(), (Pages{2, 5}));
    clickTile(2, Qt::ControlModifier);
    EXPECT_EQ(editor().selectedPages(), Pages{5});
    // Shift extends from the last page clicked, with or without Ctrl.
    clickTile(5);
    clickTile(1, Qt::ShiftModifier);
    EXPECT_EQ(editor().selectedPages(), (Pages{1, 2, 3, 4, 5}));
    clickTile(6, Qt::ShiftModifier);
    EXPECT_EQ(editor().selectedPages(), (Pages{5, 6}));
    // A plain click on a selected page selects it alone.
    clickTile(3);
    EXPECT_EQ(editor().selectedPages(), Pages{3});

    // Shift+arrows grow the range from the focused page: Right one place, Down one row.
    EXPECT_EQ(QApplication::focusWidget(), tile(3));
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(editor().selectedPages(), (Pages{3, 4}));
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(editor().selectedPages(), (Pages{3, 4, 5, 6}));
    EXPECT_EQ(QApplication::focusWidget(), tile(6));
    key(Qt::Key_Up, Qt::ShiftModifier);
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(editor().selectedPages(), (Pages{2, 3}));

    // Away from the pages, Shift+Down moves the focus as on every panel.
    find(QStringLiteral("editor-folder"))->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(editor().selectedPages(), (Pages{2, 3}));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("editor-save"));

    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor().selectedPages(), (Pages{0, 1, 2, 3, 4, 5, 6, 7}));
    // Every page selected: the bin cannot take them all.
    EXPECT_FALSE(tile(0)->remove()->isEnabled());
}

TEST_F(EditorUseTest, SelectedPagesTurnAndGoTogether)
{
    openEditor(6);
    clickTile(1);
    clickTile(4, Qt::ControlModifier);
    clickTile(2, Qt::ControlModifier);
    tile(4)->rotate()->click();
    test::settle();
    EXPECT_EQ(controller().rotations(), (std::map<std::string, int>{{"1", 90}, {"2", 90}, {"4", 90}}));
    EXPECT_EQ(tile(2)->quarterTurns(), 1);
    EXPECT_EQ(tile(0)->quarterTurns(), 0);
    // A page outside the selection still acts alone.
    tile(0)->rotate()->click();
    test::settle();
    EXPECT_EQ(controller().rotations().at("0"), 90);
    EXPECT_EQ(controller().rotations().at("1"), 90);

    // Earlier on a selected page moves the whole selection one place.
    tile(2)->earlier()->click();
    test::settle();
    EXPECT_EQ(order(), (Pages{1, 2, 0, 4, 3, 5}));
    ASSERT_TRUE(tile(0)->remove()->isEnabled());
    tile(0)->remove()->click();
    test::settle();
    EXPECT_EQ(order(), (Pages{0, 3, 5}));
    EXPECT_TRUE(editor().selectedPages().empty());
    EXPECT_EQ(editor().rangeText(), QStringLiteral("1\u20133 of 3 pages"));
}

TEST_F(EditorUseTest, DraggingASelectionCarriesItWhole)
{
    openEditor(6);
    clickTile(1);
    clickTile(3, Qt::ControlModifier);
    pressAndMove(tile(3), tile(0), leftHalf(tile(0)));
    EXPECT_TRUE(tile(1)->isDragged());
    EXPECT_TRUE(tile(3)->isDragged());
    EXPECT_EQ(editor().dropPosition(), 0);
    release(tile(3), tile(0), leftHalf(tile(0)));
    EXPECT_EQ(order(), (Pages{1, 3, 0, 2, 4, 5}));
    EXPECT_EQ(editor().selectedPages(), (Pages{1, 3}));
    // One undo takes the whole drop back.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(order(), (Pages{0, 1, 2, 3, 4, 5}));
}

TEST_F(EditorUseTest, CtrlArrowsMoveTheFocusedPageAndTheViewFollows)
{
    openEditor(25);
    // The keyboard on page 3's turn button: Ctrl+Right moves page 3 one place later.
    tile(2)->rotate()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(order().at(3), 2);
    EXPECT_EQ(QApplication::focusWidget(), tile(3)->rotate());
    key(Qt::Key_Left, Qt::ControlModifier);
    key(Qt::Key_Left, Qt::ControlModifier);
    key(Qt::Key_Left, Qt::ControlModifier);
    key(Qt::Key_Left, Qt::ControlModifier); // already first: nothing
    EXPECT_EQ(order().at(0), 2);
    EXPECT_EQ(QApplication::focusWidget(), tile(0)->rotate());

    // Page 12 past the window's end: the next twelve are shown with it, in view.
    clickTile(11);
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(order().at(12), 11);
    EXPECT_EQ(editor().firstIndex(), 12);
    EXPECT_EQ(tile(0)->page(), 11);
    EXPECT_EQ(QApplication::focusWidget(), tile(0));
    EXPECT_TRUE(inView(tile(0)));
    // And back.
    key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(editor().firstIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), tile(11));
    EXPECT_TRUE(inView(tile(11)));
}

TEST_F(EditorUseTest, CtrlArrowsMoveASelectionAsABlock)
{
    openEditor(6);
    clickTile(2);
    clickTile(3, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ControlModifier);
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(order(), (Pages{0, 1, 4, 5, 2, 3}));
    key(Qt::Key_Right, Qt::ControlModifier); // pressed against the end
    EXPECT_EQ(order(), (Pages{0, 1, 4, 5, 2, 3}));
    EXPECT_EQ(QApplication::focusWidget(), tile(5)) << "the keyboard stays on page 4";
}

TEST_F(EditorUseTest, EveryChangeCanBeTakenBackAndDoneAgain)
{
    openEditor(5);
    EXPECT_FALSE(controller().canUndoPageEdit());
    tile(0)->later()->click(); // 1 0 2 3 4
    test::settle();
    tile(2)->rotate()->click(); // page 3 turned
    test::settle();
    clickTile(3);
    clickTile(4, Qt::ControlModifier);
    tile(4)->remove()->click(); // pages 4 and 5 gone
    test::settle();
    EXPECT_EQ(order(), (Pages{1, 0, 2}));

    tile(0)->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(order(), (Pages{1, 0, 2, 3, 4})) << "the removed pages come back";
    EXPECT_EQ(editor().tiles().size(), 5u);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(controller().rotations().empty() || controller().rotations().at("2") == 0);
    EXPECT_EQ(tile(2)->quarterTurns(), 0);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(order(), (Pages{0, 1, 2, 3, 4}));
    EXPECT_FALSE(controller().canUndoPageEdit());
    key(Qt::Key_Z, Qt::ControlModifier); // nothing left to take back
    EXPECT_EQ(order(), (Pages{0, 1, 2, 3, 4}));

    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(order(), (Pages{1, 0, 2, 3, 4}));
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(controller().rotations().at("2"), 90);
    EXPECT_TRUE(controller().canRedoPageEdit());

    // A new change forgets what was undone.
    tile(0)->rotate()->click();
    test::settle();
    EXPECT_FALSE(controller().canRedoPageEdit());
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(order(), (Pages{1, 0, 2, 3, 4}));
    EXPECT_EQ(controller().rotations(), (std::map<std::string, int>{{"1", 90}, {"2", 90}}));
}

TEST_F(EditorUseTest, SavingStartsTheHistoryOver)
{
    openEditor(3);
    tile(0)->later()->click();
    test::settle();
    ASSERT_TRUE(controller().canUndoPageEdit());
    find<QAbstractButton>(QStringLiteral("editor-save"))->click();
    test::settle();
    ASSERT_EQ(host.callsOf("startJob").size(), 1u);
    EXPECT_EQ(host.callsOf("startJob")[0].arguments["options"]["pages"], Value(List{1, 0, 2}));
    EXPECT_FALSE(controller().canUndoPageEdit());
    // The save fails; back in the editor the saved order stays and Ctrl+Z has nothing to undo.
    host.sendEvent(
        "jobCompleted",
        Map{{"id", controller().jobs().at(0).id}, {"status", "failed"}, {"error", "The folder is read-only."}});
    test::settle();
    controller().returnToOptions();
    test::settle();
    ASSERT_EQ(controller().stage(), PaletteStage::editor);
    view->activateWindow();
    tile(0)->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(order(), (Pages{1, 0, 2}));
}

// Several pages at once, straight on the controller: each row a selection, a move and the order.
struct GroupMoveRow {
    const char* name;
    Pages pages;
    int delta; // ±1 for a step; 0 for a drop at `to`
    int to;
    Pages result;
    friend void PrintTo(const GroupMoveRow& row, std::ostream* out) { *out << row.name; }
};

class GroupMoves : public ViewTest, public ::testing::WithParamInterface<GroupMoveRow> {};

TEST_P(GroupMoves, KeepTheirOrderAndTheOthers)
{
    const GroupMoveRow& row = GetParam();
    open({pdfMap("Report.pdf", 6)});
    choose("edit_pdf");
    if (row.delta != 0)
        controller().movePages(row.pages, row.delta);
    else
        controller().movePagesTo(row.pages, row.to);
    EXPECT_EQ(controller().pageOrder(), row.result);
    EXPECT_EQ(controller().canUndoPageEdit(), row.result != (Pages{0, 1, 2, 3, 4, 5}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GroupMoves,
    ::testing::Values(GroupMoveRow{"SpreadPagesStepEarlier", {1, 3}, -1, 0, {1, 0, 3, 2, 4, 5}},
                      GroupMoveRow{"TheFirstPageHoldsThoseAgainstIt", {0, 1, 4}, -1, 0, {0, 1, 2, 4, 3, 5}},
                      GroupMoveRow{"AtTheEndNothingMoves", {4, 5}, 1, 0, {0, 1, 2, 3, 4, 5}},
                      GroupMoveRow{"DroppedAtTheFront", {2, 5}, 0, 0, {2, 5, 0, 1, 3, 4}},
                      GroupMoveRow{"DroppedAtTheEnd", {0, 3}, 0, 6, {1, 2, 4, 5, 0, 3}},
                      GroupMoveRow{"DroppedBetweenThemselves", {1, 3}, 0, 3, {0, 2, 1, 3, 4, 5}},
                      GroupMoveRow{"DroppedOnTheirOwnPlace", {2, 3}, 0, 3, {0, 1, 2, 3, 4, 5}},
                      GroupMoveRow{"APlacePastTheEndIsRefused", {2}, 0, 7, {0, 1, 2, 3, 4, 5}}),
    test::RowName());

} // namespace
} // namespace sorvane::app
