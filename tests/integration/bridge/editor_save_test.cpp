// The page editor end to end: the palette app on a real in-process channel to the bridge with the
// product's engine, a real PDF selected, its pages rearranged with the mouse and the keyboard,
// a change taken back, and the new PDF saved and read back page by page.

#include "app/controller/palette_controller.h"
#include "app/editor/page_tile.h"
#include "app/editor/pdf_editor_view.h"
#include "app/registry/action_registry.h"
#include "app/root/app_root.h"
#include "app/sorvane_app.h"
#include "app/widgets/glyph_button.h"
#include "core/platform/pdf_document.h"
#include "core/universal/job_engine.h"
#include "support/fixtures.h"
#include "support/temp_folder.h"
#include "unit/app/qt_test_loop.h"
#include "unit/bridge/recording_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using app::PageTile;
using app::PaletteStage;

// The host's main queue on the Qt event loop, as the tray application has it.
class QtQueue : public MainQueue {
public:
    void post(std::function<void()> task) override
    {
        // A queued invocation on the application object runs the task on a later turn of the Qt
        // event loop, not inside post. A QCoreApplication must already exist.
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
    }
};

// Wires the bridge to recording shell services and the real JobEngine on the host end of an
// in-process messenger. Each test creates the app view on the app end.
class EditorSave : public ::testing::Test {
protected:
    EditorSave()
    {
        BridgeServices services;
        services.palette = std::make_shared<RecordingPalette>(palette);
        services.shortcut = std::make_unique<RecordingShortcut>(shell);
        services.gesture = std::make_unique<RecordingGesture>(shell);
        services.permissions = std::make_unique<RecordingPermissions>(shell);
        services.login = std::make_unique<RecordingLogin>(shell);
        services.finder = std::make_unique<RecordingFinder>(shell);
        services.workspace = std::make_unique<RecordingWorkspace>(shell);
        services.chooser = std::make_unique<RecordingChooser>(shell);
        services.engine = std::make_unique<JobEngine>();
        // This runs in the constructor body, so every member it uses (logs, queue, messenger) is
        // already constructed.
        bridge = Bridge::create(std::move(services), messenger.host(), queue);
    }

    ~EditorSave() override
    {
        // Teardown order: the view goes first, then the worker's pending work finishes and
        // whatever it posted to the Qt queue is run, all while the bridge still exists. Only then
        // is the bridge released.
        view.reset();
        bridge->worker().drain();
        settle();
        bridge.reset();
    }

    // Assumes the view is an AppRoot. The cast yields null otherwise.
    app::PaletteController& controller() { return qobject_cast<app::AppRoot*>(view.get())->controller(); }
    // Only valid once edit_pdf has been chosen and the editor is a child of the view.
    app::PdfEditorView& editor() { return *view->findChild<app::PdfEditorView*>(); }
    // at() throws on a slot past the last tile.
    PageTile* tile(std::size_t slot) { return editor().tiles().at(slot); }

    static void key(int key, Qt::KeyboardModifiers keys)
    {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), keys);
        settle();
    }

    // Page `from` dragged onto the right half of the tile in `onto` (in the first row).
    void drag(std::size_t from, std::size_t onto)
    {
        PageTile* held = tile(from);
        const QPoint start(held->width() / 2, 40);
        // The target point is mapped into the held tile's coordinates, because all mouse events go
        // to the held tile.
        const QPoint end = held->mapFromGlobal(tile(onto)->mapToGlobal(QPoint(tile(onto)->width() * 3 / 4, 100)));
        QTest::mousePress(held, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(held, start + (end - start) * step / 5);
        QTest::mouseRelease(held, Qt::LeftButton, {}, end);
        settle();
    }

    std::shared_ptr<PaletteLog> palette = std::make_shared<PaletteLog>();
    std::shared_ptr<ShellLog> shell = std::make_shared<ShellLog>();
    QtQueue queue;
    channel::InProcessMessenger messenger{qtPoster()};
    std::shared_ptr<Bridge> bridge;
    std::unique_ptr<QWidget> view;
    TempFolder folder;
};

TEST_F(EditorSave, TheSavedPdfHasThePagesInTheEditedOrderAndTurns)
{
    const fs::path pdf = makeNumberedPdf(folder / "Relatório [draft] 50%.pdf", 5);
    view.reset(sorvaneCreateAppView(messenger.app(), nullptr));
    view->resize(440, 560);
    view->show();
    view->activateWindow();
    // The window must be active so that focus and key clicks reach the tiles.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    bridge->select({pdf}, std::nullopt);
    ASSERT_TRUE(runUntil([&] { return controller().files().size() == 1; }, 30000));
    controller().chooseAction(*app::registry::findNativeAction("edit_pdf"));
    settle();
    ASSERT_EQ(controller().pageOrder().size(), 5u);
    // The host draws every page.
    ASSERT_TRUE(runUntil(
        [&] {
            // Waits until every thumbnail is drawn, so the edits act on fully laid-out tiles.
            return std::all_of(editor().tiles().begin(), editor().tiles().end(),
                               [](PageTile* t) { return t->thumbnailState() == PageTile::Thumbnail::ready; });
        },
        30000));

    // Page 1 dropped on the right half of page 2's tile lands after it.
    drag(0, 1); // 2 1 3 4 5
    tile(4)->setFocus(Qt::TabFocusReason);
    // Tile 4 holds page 5, and Ctrl+Left moves it one slot to the left.
    key(Qt::Key_Left, Qt::ControlModifier); // 2 1 3 5 4
    // Pages 1 and 4 selected and turned together.
    QTest::mouseClick(tile(1), Qt::LeftButton, {}, QPoint(tile(1)->width() / 2, 40));
    QTest::mouseClick(tile(4), Qt::LeftButton, Qt::ControlModifier, QPoint(tile(4)->width() / 2, 40));
    settle();
    tile(4)->rotate()->click();
    settle();
    // Page 2 removed, then taken back; page 5 removed for good.
    QTest::mouseClick(tile(0), Qt::LeftButton, {}, QPoint(tile(0)->width() / 2, 40));
    settle();
    tile(0)->remove()->click();
    settle();
    // Ctrl+Z restores page 2. Slot 3 then holds page 5, which is removed.
    key(Qt::Key_Z, Qt::ControlModifier);
    tile(3)->remove()->click(); // 2 1 3 4
    settle();
    // Zero-based source indices: {1, 0, 2, 3} stands for pages 2, 1, 3, 4.
    ASSERT_EQ(controller().pageOrder(), (std::vector<int>{1, 0, 2, 3}));

    view->findChild<QAbstractButton*>(QStringLiteral("editor-save"))->click();
    ASSERT_TRUE(runUntil([&] { return controller().stage() == PaletteStage::finished; }, 60000));
    ASSERT_EQ(controller().jobs().size(), 1u);
    ASSERT_EQ(controller().jobs()[0].status, app::JobStatus::completed) << controller().jobs()[0].error.value_or("");
    // Saved beside the source, with "-edited" appended to the stem.
    const fs::path saved = folder / "Relatório [draft] 50%-edited.pdf";
    ASSERT_EQ(controller().outputs(), std::vector<std::string>{saved.string()});
    // A finished save leaves nothing to undo.
    EXPECT_FALSE(controller().canUndoPageEdit());

    const auto document = PdfDocument::open(saved);
    ASSERT_TRUE(document.has_value());
    std::vector<std::pair<std::string, int>> pages;
    for (int i = 0; i < document->pageCount(); ++i) {
        std::string text = document->page(i)->text();
        // Trailing newlines are dropped so the page text compares as "Page n".
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        pages.emplace_back(text, document->page(i)->rotation());
    }
    EXPECT_EQ(pages,
              (std::vector<std::pair<std::string, int>>{{"Page 2", 0}, {"Page 1", 90}, {"Page 3", 0}, {"Page 4", 90}}));
    // The original is untouched.
    EXPECT_EQ(PdfDocument::open(pdf)->pageCount(), 5);
}

} // namespace
} // namespace sorvane::test
