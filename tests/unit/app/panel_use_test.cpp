// The palette as people use it: the mouse wheel scrolling over controls, the keyboard moving
// through screens, the first view of each screen at the window size the host gives it, and the
// texts read at a glance.
#include "app/editor/page_tile.h"
#include "app/editor/pdf_editor_view.h"
#include "app/screens/capability_row.h"
#include "app/wheel/radial_palette.h"
#include "app/wheel/wheel_name_box.h"
#include "app/widgets/glyph.h"
#include "app/widgets/glyph_button.h"
#include "app/widgets/palette_button.h"
#include "app/widgets/styled_label.h"
#include "app/widgets/text_role.h"
#include "view_fixture.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

namespace sorvane::app {
namespace {

using channel::List;
using channel::Map;
using channel::Value;
using test::capabilityMap;
using test::fileMap;
using test::imageMap;
using test::pdfMap;
using test::ViewTest;

// Fixture over ViewTest that drives the shown view the way a user would. It reopens the app, sizes
// and activates the window, sends wheel turns and key presses, checks where widgets sit against
// scroll areas and the footer, and compares grabs pixel by pixel. The application palette is saved
// in SetUp and put back in TearDown, so a test that replaces it, such as the high-contrast one,
// cannot leak into the next test.
class PanelUseTest : public ViewTest {
protected:
    // Taken before any test body runs, so the palette restored later is the one the desktop gave,
    // not one a test installed.
    void SetUp() override { desktop_ = QApplication::palette(); }

    // A fresh app for each open. The earlier one goes first, so that it cannot take the
    // channel's handler with it, and its calls cannot pass for the new one's handshake.
    void open(List files = {}, List tools = {})
    {
        view.reset();
        // Runs the old view's deferred deletions and queued messages to the end before the new
        // view's handshake begins.
        test::settle();
        // After this, every callsOf count in a test covers only calls since the latest open. Tests
        // that reopen and then expect exactly one startJob or chooseFolder call rely on it.
        host.calls.clear();
        ViewTest::open(std::move(files), std::move(tools));
    }
    // Undoes QApplication::setPalette calls made by a test. Without this, the opaque-surface state
    // would carry over to later tests.
    void TearDown() override { QApplication::setPalette(desktop_); }

    // The window as the host sizes it for the screen, shown and holding the keyboard.
    void resizeTo(int width, int height)
    {
        view->resize(width, height);
        // Keyboard checks read QApplication::focusWidget, which is only meaningful once the window
        // is active.
        view->activateWindow();
        // On a timeout, ASSERT_TRUE returns from this helper only; the calling test records the
        // failure and carries on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        test::settle();
    }

    // One notch of the mouse wheel (downwards) over the middle of the widget, delivered as Qt
    // delivers a real one: to the widget, then to each parent in turn while it is ignored.
    static void turnWheel(QWidget* widget)
    {
        // Mirrors Qt's own propagation of wheel events: each ancestor in turn gets a fresh event
        // until one accepts it or the top-level window is reached.
        for (QWidget* target = widget; target; target = target->parentWidget()) {
            // A wheel event's position is relative to its receiver, so the widget's centre is
            // mapped into each target's coordinates. Every receiver therefore sees the same screen
            // spot.
            const QPointF inside = QPointF(widget->mapTo(target, QPoint(widget->width() / 2, widget->height() / 2)));
            // An angle delta of (0, -120) is one standard notch toward the user. The pixel delta
            // is empty and the direction is not inverted.
            QWheelEvent turn(inside, target->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            // Starts accepted, so a handler that calls ignore(), as the base QWidget handler does,
            // is what sends the turn on to the parent.
            turn.setAccepted(true);
            QApplication::sendEvent(target, &turn);
            // Stopping at a window keeps the turn from crossing into another top-level widget.
            if (turn.isAccepted() || target->isWindow())
                break;
        }
        test::settle();
    }

    static void press(Qt::Key key)
    {
        // Keys go to whatever widget holds the focus now, as a real keystroke would. If nothing is
        // focused, the assertion leaves this helper without pressing.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key);
        test::settle();
    }

    // The vertical scroll bar of the scroll area around the widget.
    static QScrollBar* barAround(QWidget* widget)
    {
        // Only the nearest enclosing scroll area counts; the result is nullptr when no ancestor is
        // one.
        for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(up))
                return area->verticalScrollBar();
        return nullptr;
    }

    // True when the widget is whole in the window's first view: inside the window, inside every
    // scroll area's visible part around it, and clear of the footer by its margin.
    ::testing::AssertionResult wholeInFirstView(const char* name)
    {
        // A widget that is missing or hidden fails before any geometry is read.
        QWidget* widget = find(QString::fromLatin1(name));
        if (!widget || !widget->isVisible())
            return ::testing::AssertionFailure() << name << " is not shown";
        // The widget's rectangle in the window's coordinates, so it can be compared with the
        // window and with each viewport.
        const QRect box(widget->mapTo(view.get(), QPoint(0, 0)), widget->size());
        if (!view->rect().contains(box))
            return ::testing::AssertionFailure() << name << " leaves the window";
        // Every enclosing scroll area is checked, nested ones included. A widget that is reachable
        // only by scrolling fails here even though it lies inside the window.
        for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
                QWidget* port = area->viewport();
                const QRect shown(port->mapTo(view.get(), QPoint(0, 0)), port->size());
                if (!shown.contains(box))
                    return ::testing::AssertionFailure() << name << " is below the fold";
            }
        }
        QWidget* footer = find(QStringLiteral("panel-footer"));
        const int footerTop = footer->mapTo(view.get(), QPoint(0, 0)).y();
        // QRect::bottom() is the last row inside the box. For a box at y 300 that is 40 tall,
        // bottom is 339, and the check passes only when the footer's top is 345 or lower down.
        // That leaves rows 340 to 344 clear.
        if (box.bottom() + 6 > footerTop)
            return ::testing::AssertionFailure()
                   << name << " touches the footer (" << box.bottom() << " vs " << footerTop << ")";
        return ::testing::AssertionSuccess();
    }

    // Runs three image jobs to the finished screen. Statuses are matched to jobs by index, so at
    // most three may be given. A completed job i gets the output /home/user/out<i>.png (index 2
    // gives out2.png, which the Trash test names). A cancelled job gets a fixed note, and any
    // other status becomes its own error text.
    void finishThreeJobs(const std::vector<std::string>& statuses)
    {
        open({imageMap("Harbour at dawn.jpg"), imageMap("Relat\xC3\xB3rio.final.png"), imageMap("scan-0042.tiff")});
        choose("image_png");
        controller().start();
        test::settle();
        for (std::size_t i = 0; i < statuses.size(); ++i) {
            Map payload{{"id", controller().jobs().at(i).id}, {"status", statuses[i]}, {"seconds", 0.5}};
            if (statuses[i] == "completed")
                payload["outputs"] = List{"/home/user/out" + std::to_string(i) + ".png"};
            else if (statuses[i] == "cancelled")
                payload["error"] = "The conversion was cancelled.";
            else
                payload["error"] = statuses[i];
            // Settled after each event, so each completion lands before the next one is sent.
            host.sendEvent("jobCompleted", std::move(payload));
            test::settle();
        }
    }

    void openEditor(int pages)
    {
        // Every thumbnail request gets the same 10 by 14 white PNG, so page tiles have a picture
        // without any rendering by the host.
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
        resizeTo(440, 560);
    }

    // Dereferences the first PdfEditorView under the view; valid only after openEditor has chosen
    // edit_pdf.
    PdfEditorView& editor() { return *view->findChild<PdfEditorView*>(); }

    void openSettings()
    {
        // A file is selected first, so the settings screen opens over a normal selection.
        open({pdfMap("a.pdf")});
        controller().showSettings();
        test::settle();
        // At 460 by 460 the settings page is taller than its window, which the scrolling test
        // requires.
        resizeTo(460, 460);
    }

    void openWebPOptions()
    {
        // One WebP tool whose single field is a number named quality with a default of 0.9. The
        // tests type values into it to cross its bounds.
        open({imageMap("photo.png")}, {capabilityMap("tool.webp", "WebP image",
                                                     {{"extension", "webp"},
                                                      {"fields", List{Map{{"key", "quality"},
                                                                          {"label", "Quality (0.1\xE2\x80\x93"
                                                                                    "1)"},
                                                                          {"type", "number"},
                                                                          {"default", 0.9}}}}})});
        // Chooses the only tool passed in; the assertion leaves this helper if choosing fails.
        ASSERT_TRUE(controller().chooseCapability(controller().tools().front()));
        test::settle();
        resizeTo(380, 510);
    }

    // Pixels that differ between two pictures of the same widget.
    static int differingPixels(const QImage& a, const QImage& b)
    {
        // Only the overlap of the two images is compared. A 40 by 40 grab against a 40 by 38 one
        // checks 1520 pixels.
        int differing = 0;
        for (int y = 0; y < std::min(a.height(), b.height()); ++y)
            for (int x = 0; x < std::min(a.width(), b.width()); ++x)
                differing += a.pixel(x, y) != b.pixel(x, y);
        return differing;
    }

    // The widget as it would be painted now, focus ring and hover states included.
    static QImage picture(QWidget* widget) { return widget->grab().toImage(); }

private:
    // The application palette as it stood before the test.
    QPalette desktop_;
};

// Scrolling the settings across the shortcut's drop-down scrolls the page; it never rebinds the
// global shortcut, and Up and Down move the focus as on every panel.
TEST_F(PanelUseTest, ScrollingOverTheShortcutChoiceLeavesTheShortcutAlone)
{
    // The shortcut combo box sits on a settings page that must be able to scroll, so a wheel turn
    // over it can be seen to go to the page.
    openSettings();
    auto* choice = find<QComboBox>(QStringLiteral("settings-shortcut"));
    QScrollBar* bar = barAround(choice);
    // Without room to scroll, the later check that the bar moved would not tell anything.
    ASSERT_GT(bar->maximum(), 0) << "the settings page should be taller than its window";
    const int before = bar->value();
    turnWheel(choice);
    EXPECT_TRUE(host.callsOf("setShortcut").empty());
    // The choice still reads C, so the turn did not step through the items.
    EXPECT_EQ(choice->currentText(), QStringLiteral("C"));
    EXPECT_GT(bar->value(), before) << "the page scrolls instead";

    // Down on the focused combo box moves the focus to the next control, settings-gesture, rather
    // than picking another item.
    choice->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    EXPECT_TRUE(host.callsOf("setShortcut").empty());
    EXPECT_EQ(choice->currentText(), QStringLiteral("C"));
    EXPECT_NE(QApplication::focusWidget(), choice);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("settings-gesture"));
}

TEST_F(PanelUseTest, TheShortcutChoiceIsDrawnInTheTheme)
{
    openSettings();
    auto* choice = find<QComboBox>(QStringLiteral("settings-shortcut"));
    // The combo box is at least 38 pixels tall.
    EXPECT_GE(choice->height(), 38);
    const QImage shown = picture(choice);
    // Rounded over 12 pixels like the fields: its corner shows the panel, its top edge is drawn.
    const QColor panel = choice->palette().color(QPalette::Window);
    // Pixel (1, 1) lies in the cut-off part of a rounded corner, so it shows the panel's window
    // colour. The middle of the top edge is inside the drawn shape, so it does not.
    EXPECT_EQ(shown.pixelColor(1, 1), panel);
    EXPECT_NE(shown.pixelColor(shown.width() / 2, 0), panel);
}

// A move or turn keeps the grid where the user scrolled it, and the keyboard on the page it
// acted on.
TEST_F(PanelUseTest, ThePageEditorKeepsItsScrollAndFocus)
{
    // Twenty-five pages give a grid tall enough to scroll.
    openEditor(25);
    QScrollBar* bar = barAround(editor().tiles().at(0));
    // QScrollBar clamps setValue to its maximum, so the maximum must exceed 654 for the bar to
    // hold exactly that value.
    ASSERT_GT(bar->maximum(), 654);
    bar->setValue(654);
    test::settle();

    // Tiles and pages both count from zero, so tile 7 shows page 7, the eighth.
    PageTile* eighth = editor().tiles().at(7);
    ASSERT_EQ(eighth->page(), 7);
    eighth->rotate()->setFocus(Qt::TabFocusReason);
    // Space presses the focused rotate button once, giving one quarter turn. The scroll position
    // must survive the redraw.
    press(Qt::Key_Space);
    EXPECT_EQ(bar->value(), 654);
    EXPECT_EQ(editor().tiles().at(7)->quarterTurns(), 1);
    EXPECT_EQ(QApplication::focusWidget(), editor().tiles().at(7)->rotate());

    // Page 9 forward two places: the keyboard stays on its "later" button.
    editor().tiles().at(8)->later()->setFocus(Qt::TabFocusReason);
    // Two presses move the page from position 8 to position 10. The focus follows the button to
    // the tile now at 10.
    press(Qt::Key_Space);
    press(Qt::Key_Space);
    EXPECT_EQ(controller().pageOrder().at(10), 8);
    EXPECT_EQ(editor().tiles().at(10)->page(), 8);
    EXPECT_EQ(QApplication::focusWidget(), editor().tiles().at(10)->later());
    const QWidget* focused = QApplication::focusWidget();
    // The editor's first scroll area; the focused button must lie wholly inside its viewport,
    // compared in global coordinates.
    QWidget* viewport = view->findChild<PdfEditorView*>()->findChild<QAbstractScrollArea*>()->viewport();
    const QRect port(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    EXPECT_TRUE(port.contains(QRect(focused->mapToGlobal(QPoint(0, 0)), focused->size())))
        << "the focused button stays in view";

    // Removing a page hands the keyboard to the page now in its place.
    editor().tiles().at(4)->remove()->setFocus(Qt::TabFocusReason);
    // Removing tile 4 leaves 24 pages, and the focus lands on the remove button of the page that
    // slid into position 4.
    press(Qt::Key_Space);
    EXPECT_EQ(controller().pageOrder().size(), 24u);
    EXPECT_EQ(QApplication::focusWidget(), editor().tiles().at(4)->remove());
    EXPECT_EQ(editor().rangeText(), QStringLiteral("1\u201312 of 24 pages"));
}

TEST_F(PanelUseTest, ScrollingOverTheQualityKeepsTheQuality)
{
    // The pdf_jpeg options start with a quality of 0.9.
    open({pdfMap("Report.pdf")});
    choose("pdf_jpeg");
    resizeTo(380, 510);
    auto* slider = find<QSlider>(QStringLiteral("options-quality"));
    ASSERT_NE(slider, nullptr);
    QScrollBar* bar = barAround(slider);
    const int before = bar->value();
    turnWheel(slider);
    // The wheel turn leaves the value at 0.9.
    EXPECT_EQ(controller().options().at("quality"), Value(0.9));
    // The page only has to scroll when this window size leaves it something to scroll.
    if (bar->maximum() > 0) {
        EXPECT_GT(bar->value(), before) << "the page scrolls instead";
    }

    slider->setFocus(Qt::TabFocusReason);
    // One Right press raises 0.9 to 1.0. Down then neither lowers it nor stays on the slider.
    press(Qt::Key_Right);
    EXPECT_EQ(controller().options().at("quality"), Value(1.0));
    press(Qt::Key_Down);
    EXPECT_EQ(controller().options().at("quality"), Value(1.0));
    EXPECT_NE(QApplication::focusWidget(), slider);
}

TEST_F(PanelUseTest, TheQualitySliderMarksItsSteps)
{
    open({pdfMap("Report.pdf")});
    choose("pdf_jpeg");
    resizeTo(380, 510);
    auto* slider = find<QSlider>(QStringLiteral("options-quality"));
    // At value 1 the thumb sits at the left end, so the marks for steps 2 to 10 stand on bare
    // track.
    slider->setValue(1); // the marks past the thumb stand on the bare track
    test::settle();
    const QImage shown = picture(slider);
    const int y = slider->height() / 2;
    // The track is taken to run 12 pixels in from each side. A 324-pixel slider gives a span of
    // 300.
    const int span = slider->width() - 24;
    int marks = 0;
    for (int step = 2; step <= 10; ++step) {
        // For a span of 300, step 2 sits at x 45 with its midpoint to the previous step at x 28,
        // and step 10 sits at x 312 with its midpoint at 295. Each step is counted when the colour
        // at the mark differs from the colour between marks.
        const int x = 12 + span * (step - 1) / 9;
        const int between = 12 + span * (2 * step - 3) / 18;
        marks += shown.pixel(x, y) != shown.pixel(between, y);
    }
    EXPECT_EQ(marks, 9) << "a mark at each of the nine steps";
}

TEST_F(PanelUseTest, TheFinishedScreenShowsItsActionsInTheFirstView)
{
    // Three successes show the full set of result actions.
    finishThreeJobs({"completed", "completed", "completed"});
    // Checked at a short 410-pixel window, so the actions must fit without scrolling.
    resizeTo(380, 410);
    for (const char* name : {"jobs-reveal", "jobs-open", "jobs-copy", "jobs-trash", "jobs-done"})
        EXPECT_TRUE(wholeInFirstView(name)) << name;
}

// "Move results to Trash" asks for the finished jobs' results by job, says what moved and names
// what was left, and what moved is no longer offered to show or open.
TEST_F(PanelUseTest, MovingResultsToTrashSaysWhatMovedAndWhatWasLeft)
{
    // Jobs 0 and 2 completed, and job 1 failed. Only the completed jobs' ids may be sent.
    finishThreeJobs({"completed", "failed", "completed"});
    host.respond("trashResults", [](const channel::MethodCall&, const channel::MethodReply& reply) {
        // The host reports one file moved and out2.png left in place because it changed. The note
        // names it by file name only.
        reply.success(Map{{"moved", std::int64_t(1)}, {"changed", List{"/home/user/out2.png"}}, {"failed", List{}}});
    });
    find<QAbstractButton>(QStringLiteral("jobs-trash"))->click();
    test::settle();
    ASSERT_EQ(host.callsOf("trashResults").size(), 1u);
    EXPECT_EQ(Value(host.callsOf("trashResults")[0].arguments)["ids"],
              Value(List{controller().jobs().at(0).id, controller().jobs().at(2).id}));
    EXPECT_EQ(controller().trashNote(),
              "Moved 1 result to Trash. Left in place, changed since they were made: out2.png.");
    EXPECT_TRUE(
        find<QLabel>(QStringLiteral("jobs-line"))->text().endsWith(QString::fromStdString(controller().trashNote())));
    // The job keeps its count of outputs, while the controller's list of outputs keeps only the
    // file still in place.
    EXPECT_EQ(controller().jobs().at(0).outputs.size(), 1u) << "the job still counts what it made";
    EXPECT_EQ(controller().outputs(), std::vector<std::string>{"/home/user/out2.png"});
    // The result left in place can still be shown; nothing is left to move.
    EXPECT_NE(find<QAbstractButton>(QStringLiteral("jobs-reveal")), nullptr);

    // The second attempt reports out2.png as failed and nothing moved; the note changes to the
    // failure wording.
    host.respond("trashResults", [](const channel::MethodCall&, const channel::MethodReply& reply) {
        reply.success(Map{{"moved", std::int64_t(0)}, {"changed", List{}}, {"failed", List{"/home/user/out2.png"}}});
    });
    find<QAbstractButton>(QStringLiteral("jobs-trash"))->click();
    test::settle();
    EXPECT_EQ(controller().trashNote(), "Could not move to Trash: out2.png.");
}

TEST_F(PanelUseTest, TheOptionsScreenShowsItsStartButtonInTheFirstView)
{
    // Each row is an action and the files it needs.
    struct Row {
        const char* action;
        List files;
    };
    const Row rows[] = {
        {"pdf_jpeg", {pdfMap("Report.pdf")}},
        {"resize", {imageMap("a.png"), imageMap("b.png")}},
        {"split_pdf", {pdfMap("Report.pdf")}},
    };
    for (const Row& row : rows) {
        // Failures name the row's action. Each row reopens the app, so nothing carries over from
        // the row before.
        SCOPED_TRACE(row.action);
        open(row.files);
        choose(row.action);
        // The three actions have option screens of different heights. Each is checked at the same
        // 380 by 510 window.
        resizeTo(380, 510);
        EXPECT_TRUE(wholeInFirstView("options-start"));
        EXPECT_TRUE(wholeInFirstView("options-originals"));
    }
}

TEST_F(PanelUseTest, BodyAndSmallTextKeepTheThemesLineHeight)
{
    openSettings();
    // Small text is 11 pixels at 1.45: a line every 16 pixels.
    auto* status = find<QLabel>(QStringLiteral("settings-shortcut-status"));
    // At least one small-text line tall.
    EXPECT_GE(status->sizeHint().height(), 16);
    auto* about = find<QLabel>(QStringLiteral("settings-about"));
    // The about text must be at least three lines at the 16-pixel spacing.
    EXPECT_GE(about->height(), 3 * 16);
    auto* styled = qobject_cast<StyledLabel*>(about);
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(styled->lineSpacing(), 16);
}

TEST_F(PanelUseTest, TheWheelsButtonsFollowItsSegmentsInTheFocusOrder)
{
    open({pdfMap("Report.pdf")});
    resizeTo(460, 460);
    auto* wheel = view->findChild<RadialPalette*>();
    // Only printed with a failure, to show how many segments came before the four fixed buttons.
    const auto count = wheel->entries().size();
    // Tab starts from the last segment's button, so the next stops are the fixed buttons in their
    // order.
    find(QStringLiteral("radial-") + QString::fromStdString(wheel->entries().back().id))->setFocus(Qt::TabFocusReason);
    QStringList reached;
    for (int i = 0; i < 4; ++i) {
        press(Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(reached, (QStringList{QStringLiteral("radial-find"), QStringLiteral("radial-add"),
                                    QStringLiteral("radial-settings"), QStringLiteral("radial-close")}))
        << count << " segments";

    // The ring shows where the keyboard is, and Return presses the button.
    auto* add = find<GlyphButton>(QStringLiteral("radial-add"));
    add->setFocus(Qt::TabFocusReason);
    test::settle();
    // Grabbed with the focus on the add button and again with it moved away. More than 20
    // differing pixels shows a visible ring.
    const QImage focused = picture(add);
    find(QStringLiteral("radial-find"))->setFocus(Qt::TabFocusReason);
    test::settle();
    EXPECT_GT(differingPixels(focused, picture(add)), 20);
    add->setFocus(Qt::TabFocusReason);
    // Return presses the focused add button, which asks the host to choose files once and starts
    // no job.
    press(Qt::Key_Return);
    EXPECT_EQ(host.callsOf("chooseFiles").size(), 1u);
    EXPECT_TRUE(host.callsOf("startJob").empty()) << "Return on a button does not choose a segment";
}

TEST_F(PanelUseTest, TextsWrapOrKeepTheirEnds)
{
    // The requirement of a capability that cannot run wraps onto a second line.
    open({pdfMap("Deck.pdf")});
    // A capability marked unavailable, with a requirement long enough to need wrapping at 344
    // pixels.
    const FileCapability missing = FileCapability::fromMap(
        Value(capabilityMap("convert.pptx", "Presentation",
                            {{"extension", "pptx"},
                             {"available", false},
                             {"requirement", "Requires LibreOffice Impress, which is not installed."}})));
    CapabilityRow row(missing, nullptr);
    const int width = 344;
    // The rectangle of the requirement line within a row of that width.
    const QRectF second = row.lineRect(width);
    const QFontMetricsF small(fontFor(TextRole::small));
    // The text, word-wrapped to that rectangle's width, must fit inside it.
    EXPECT_GE(
        second.width(),
        small.boundingRect(QRectF(0, 0, second.width(), 1000), static_cast<int>(Qt::TextWordWrap), row.line()).width());
    EXPECT_GE(row.heightForWidth(width), second.bottom());
    // The row grows to hold the wrapped line. A single-line row is 54 pixels or less.
    EXPECT_GT(row.heightForWidth(width), 54) << "two lines need more than the one-line row";

    // A long name in the wheel's name box is cut in its middle and keeps its extension.
    open({imageMap("Relat\xC3\xB3rio.final.revisado.png")});
    auto* box = view->findChild<WheelNameBox*>();
    // The title as cut to fit the box.
    const QString shown = box->shownTitle();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".png"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    // The cut must not leave a dot directly before the cut mark.
    EXPECT_FALSE(shown.contains(QStringLiteral(".\u2026"))) << shown.toStdString();
}

TEST_F(PanelUseTest, HighContrastMakesThePanelOpaque)
{
    open();
    // With the desktop's palette, the panel is not opaque.
    EXPECT_FALSE(paletteView().opaqueSurface());
    QPalette contrast;
    contrast.setColor(QPalette::Window, Qt::white);
    contrast.setColor(QPalette::WindowText, Qt::black);
    // A white window with black text, set application-wide, makes the surface opaque. TearDown
    // puts the desktop's palette back.
    QApplication::setPalette(contrast);
    test::settle();
    EXPECT_TRUE(paletteView().opaqueSurface());
}

TEST_F(PanelUseTest, ASelectionThatNothingFitsSaysSoOnTheWheel)
{
    // An image, a PDF and an archive: three kinds, so no native action takes them together.
    List mixed{imageMap("a.png"), pdfMap("b.pdf"), fileMap("c.zip", "archive", "ZIP archive \xC2\xB7 1 MB")};
    open(mixed);
    auto* wheel = view->findChild<RadialPalette*>();
    ASSERT_NE(wheel, nullptr);
    // The wheel has no segments, and its message explains why.
    EXPECT_TRUE(wheel->entries().empty());
    auto* message = find(QStringLiteral("radial-message"));
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->toolTip(), QStringLiteral("No action fits these files together. Select files of one kind."));
    // The catalog also marks the selection as mixed.
    controller().showCatalog(true);
    test::settle();
    auto* summary = find(QStringLiteral("catalog-summary"));
    EXPECT_EQ(summary->accessibleName(), QStringLiteral("3 selected files \u00B7 mixed kinds"));
}

TEST_F(PanelUseTest, OneWheelEntryIsCountedInTheSingular)
{
    open({fileMap("a.mp4", "video", "Video"), fileMap("b.mp4", "video", "Video")});
    // A resolved selection carrying one format and no tools, so the wheel counts exactly one
    // action.
    controller().onEvent(Map{{"type", "selectionResolved"},
                             {"version", 1},
                             {"files", List{fileMap("a.mp4", "video", "Video"), fileMap("b.mp4", "video", "Video")}},
                             {"formats", List{capabilityMap("convert.mp3", "MP3 audio")}},
                             {"tools", List{}},
                             {"message", ""}});
    test::settle();
    auto* box = view->findChild<WheelNameBox*>();
    EXPECT_EQ(box->detail(), QStringLiteral("1 local action"));
}

TEST_F(PanelUseTest, PanelsTakeTheKeyboardAndEnterRunsTheMainAction)
{
    // The catalog's search takes what is typed at once.
    open({pdfMap("Report.pdf")}, {capabilityMap("tool.compress", "Compress PDF")});
    // Opening the catalog must put the keyboard in its search field without any click.
    controller().showCatalog(true);
    resizeTo(380, 510);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("catalog-search"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("mp3"));
    test::settle();
    // Typing goes straight into the controller's query.
    EXPECT_EQ(controller().query(), "mp3");

    // The page range takes the focus; Enter there starts the job.
    open({pdfMap("Report.pdf")});
    choose("split_pdf");
    resizeTo(380, 510);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("option-range"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2-3"));
    // Return in the range field starts the job with the text as typed.
    press(Qt::Key_Return);
    ASSERT_EQ(host.callsOf("startJob").size(), 1u);
    EXPECT_EQ(host.callsOf("startJob")[0].arguments["options"]["range"], Value("2-3"));
}

TEST_F(PanelUseTest, EveryTabStopShowsItsRing)
{
    open({pdfMap("Report.pdf")});
    choose("pdf_jpeg");
    resizeTo(380, 510);
    auto* start = find<PaletteButton>(QStringLiteral("options-start"));
    // The focus is placed on the folder control first, so the start button is grabbed without its
    // ring.
    find(QStringLiteral("options-folder"))->setFocus(Qt::TabFocusReason);
    test::settle();
    const QImage plain = picture(start);
    start->setFocus(Qt::TabFocusReason);
    test::settle();
    // More than 100 pixels change once the button holds the focus.
    EXPECT_GT(differingPixels(plain, picture(start)), 100) << "the main button shows its focus ring";
    press(Qt::Key_Return);
    EXPECT_EQ(host.callsOf("startJob").size(), 1u) << "Enter presses the main button";

    // Reopened, so the first part's job and focus do not shape the Tab walk.
    open({pdfMap("Report.pdf")});
    choose("pdf_jpeg");
    resizeTo(380, 510);
    view->setFocus(Qt::TabFocusReason);
    // Fourteen Tab stops from the view itself. None may be a scroll area, and none may be a plain
    // QWidget with no subclass.
    for (int i = 0; i < 14; ++i) {
        press(Qt::Key_Tab);
        QWidget* stop = QApplication::focusWidget();
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(stop), nullptr)
            << "a scroll area is a Tab stop that shows nothing";
        EXPECT_NE(stop->metaObject(), &QWidget::staticMetaObject) << stop->objectName().toStdString();
    }
}

TEST_F(PanelUseTest, AValueOutsideItsBoundsIsNamedAsItIsTyped)
{
    openWebPOptions();
    auto* field = find<QLineEdit>(QStringLiteral("tool.webp-quality"));
    auto* start = find<PaletteButton>(QStringLiteral("options-start"));
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
    // Typing replaces the selected default with 5, which is above the field's upper bound.
    QTest::keyClicks(field, QStringLiteral("5"));
    test::settle();
    auto* problem = find<QLabel>(QStringLiteral("tool.webp-quality-problem"));
    ASSERT_NE(problem, nullptr);
    // The problem shows while typing, the start button is disabled, and Return starts nothing.
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text(), QStringLiteral("Quality must be between 0.1 and 1.0."));
    EXPECT_FALSE(start->isEnabled());
    press(Qt::Key_Return);
    EXPECT_TRUE(host.callsOf("startJob").empty());

    field->selectAll();
    // A value within bounds hides the problem and enables the start button again.
    QTest::keyClicks(field, QStringLiteral("0.5"));
    test::settle();
    EXPECT_FALSE(problem->isVisible());
    EXPECT_TRUE(start->isEnabled());
}

TEST_F(PanelUseTest, AfterAFailureBackReturnsToTheOptionsWithTheValuesKept)
{
    openWebPOptions();
    auto* field = find<QLineEdit>(QStringLiteral("tool.webp-quality"));
    field->selectAll();
    // 0.4 replaces the default 0.9, so the kept value can be told from a reset one.
    QTest::keyClicks(field, QStringLiteral("0.4"));
    test::settle();
    controller().start();
    test::settle();
    // A failed completion whose error points at the output folder.
    host.sendEvent("jobCompleted", {{"id", controller().jobs().at(0).id},
                                    {"status", "failed"},
                                    {"error", "The output folder is not writable. Choose another folder."},
                                    {"seconds", 0.1}});
    test::settle();
    ASSERT_EQ(controller().stage(), PaletteStage::finished);
    // The folder action must be reachable without scrolling on the finished screen.
    EXPECT_TRUE(wholeInFirstView("jobs-folder"));
    find<QAbstractButton>(QStringLiteral("panel-back"))->click();
    test::settle();
    // Back returns to the options screen with the typed text still in the field.
    EXPECT_EQ(paletteView().screen(), PaletteView::Screen::options);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("tool.webp-quality"))->text(), QStringLiteral("0.4"));

    // The failure's own remedy: another folder, chosen from the options kept.
    controller().start();
    test::settle();
    // A second failure, this time answered with the folder action.
    host.sendEvent("jobCompleted", {{"id", controller().jobs().at(0).id},
                                    {"status", "failed"},
                                    {"error", "The output folder is not writable. Choose another folder."},
                                    {"seconds", 0.1}});
    test::settle();
    find<QAbstractButton>(QStringLiteral("jobs-folder"))->click();
    test::settle();
    // The folder action returns to the detail stage and asks the host for one folder, with the
    // quality still 0.4.
    EXPECT_EQ(controller().stage(), PaletteStage::detail);
    EXPECT_EQ(host.callsOf("chooseFolder").size(), 1u);
    EXPECT_EQ(controller().options().at("quality"), Value(0.4));
}

TEST_F(PanelUseTest, SmallTextsReadRight)
{
    // One page left: "page", not "pages".
    openEditor(1);
    // With one page, the range reads in the singular.
    EXPECT_EQ(editor().rangeText(), QStringLiteral("1\u20131 of 1 page"));

    // A video's tile shows a page, not a picture.
    open({fileMap("Holiday.mp4", "video", "Video \xC2\xB7 20 MB")}, {capabilityMap("tool.trim", "Trim")});
    ASSERT_TRUE(controller().chooseCapability(controller().tools().front()));
    test::settle();
    auto* glyph = find(QStringLiteral("file-tile-glyph"));
    ASSERT_NE(glyph, nullptr);
    // The glyph is read through the tile's glyph property.
    EXPECT_NE(glyph->property("glyph").toInt(), static_cast<int>(Glyph::pictureFrame));

    // A cancel reads as a note, not an error; "Copy paths" says it copied.
    finishThreeJobs({"completed", "cancelled", "completed"});
    QWidget* block =
        paletteView().body()->findChild<QWidget*>(QString::fromStdString("job-" + controller().jobs().at(1).id));
    ASSERT_NE(block, nullptr);
    auto* cancelled = block->findChild<QLabel*>(QStringLiteral("job-error"));
    EXPECT_EQ(cancelled->text(), QStringLiteral("The conversion was cancelled."));
    // The cancel note is drawn in the secondary text role, not an error colour.
    EXPECT_EQ(cancelled->foregroundRole(), secondaryText);
    auto* copy = find<QAbstractButton>(QStringLiteral("jobs-copy"));
    copy->click();
    test::settle();
    // The button's text changes once it has copied, and copyPath is called once.
    EXPECT_EQ(copy->text(), QStringLiteral("Copied"));
    EXPECT_EQ(host.callsOf("copyPath").size(), 1u);
}

} // namespace
} // namespace sorvane::app
