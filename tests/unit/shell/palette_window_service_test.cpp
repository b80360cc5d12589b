/*
 * Checks QtPaletteWindowService against RecordingWindowSystem, an in-memory window system that
 * records the active window, each activation and each input region, and lets a test deliver
 * desktop-wide presses by hand. The fixture builds the service over that system, hosts a plain
 * QWidget as its view and counts settings dismissals. Each test picks a stage with present, opens
 * the palette around an icon rectangle with beginInvocation and show, then reads back what the
 * service did: panel geometry, the input region, the window mask, window flags, focus, which
 * window holds the view, and visibility after presses, keys and drops.
 */
#include "app/sorvane_app.h"
#include "shell/windows/qt_palette_window_service.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

namespace sorvane {
namespace {

// The window system as the palette uses it, in memory: what is active, what was activated, the
// input region it was given, and presses the test delivers.
class RecordingWindowSystem : public WindowSystem {
public:
    // Returned by activeWindow; the service reads it when an invocation begins to remember the
    // window to give the focus back to.
    std::optional<WindowId> active;
    std::vector<WindowId> activated;
    // Two layers: the outer optional stays empty until setInputRegion is called, and the inner one
    // is nullopt when the service clears the region, so tests check both before reading it.
    std::optional<std::optional<QRegion>> inputRegion;
    // False makes compositing() report no compositor, which moves the service from an input region
    // to a window mask.
    bool composited = true;
    // Together with drags, polled by the service after a press to tell a plain click from one that
    // starts dragging files.
    bool held = false;
    std::uint64_t drags = 0;
    // Set by watchPresses; press does nothing until a watch is registered, which is how a test
    // sees that presses are watched.
    std::function<void(Press)> onPress;

    std::optional<WindowId> activeWindow() const override { return active; }
    std::vector<std::string> windowClasses(WindowId) const override { return {}; }
    std::optional<std::int64_t> windowProcess(WindowId) const override { return 1; }
    void activate(WindowId window) override { activated.push_back(window); }
    void setInputRegion(QWidget&, const std::optional<QRegion>& region) override { inputRegion = region; }
    bool setBlurRegion(QWidget&, const std::optional<QRegion>&) override { return false; }
    bool compositing() const override { return composited; }
    std::uint64_t dragsStarted() const override { return drags; }
    bool buttonHeld() const override { return held; }
    // The returned PressWatch is a plain object, so dropping it does not clear onPress here.
    std::unique_ptr<PressWatch> watchPresses(std::function<void(Press)> callback) override
    {
        onPress = std::move(callback);
        return std::make_unique<PressWatch>();
    }
    // The time is compared by the service with the timestamp of a press the palette received
    // itself, so a matching value marks the press as its own.
    void press(int button, QPoint at, unsigned long time = 0)
    {
        if (onPress)
            onPress({button, at, time});
    }
};

class PaletteWindows : public testing::Test {
protected:
    // The view is created without a parent and handed to the service before any test step, so
    // every stage has it to host.
    PaletteWindows()
        : windows_(std::make_shared<RecordingWindowSystem>()),
          service_(QtPaletteWindowService::Desktop{windows_, [] { return true; }, [] { return false; }})
    {
        view_ = new QWidget;
        service_.hostWidget(view_);
        service_.setOnSettingsDismissed([this] { ++settingsDismissed_; });
    }

    // Opens the palette around a file whose icon is at this Qt rectangle.
    void openAround(QRect icon)
    {
        // Qt's integer rectangle is passed on as a ScreenRect of doubles.
        service_.beginInvocation(
            ScreenRect{double(icon.x()), double(icon.y()), double(icon.width()), double(icon.height())});
        service_.show();
    }

    std::shared_ptr<RecordingWindowSystem> windows_;
    QtPaletteWindowService service_;
    QWidget* view_ = nullptr;
    int settingsDismissed_ = 0;
};

// The home wheel is 460 by 460, centred on the icon's centre at (532, 332), so its top left is
// (302, 102); panel point (230, 72) lies on the segment ring 158 from the middle, matching screen
// point (532, 174).
TEST_F(PaletteWindows, TheWheelSurroundsTheFileAndLetsItsMiddleThrough)
{
    service_.present("home", true, 9);
    openAround({500, 300, 64, 64});
    EXPECT_TRUE(service_.panel().isVisible());
    EXPECT_EQ(service_.panel().geometry(), QRect(532 - 230, 332 - 230, 460, 460));
    ASSERT_TRUE(windows_->inputRegion && *windows_->inputRegion);
    const QRegion& region = **windows_->inputRegion;
    // Input region points are in panel coordinates, while containsInteractivePoint below takes
    // screen coordinates.
    EXPECT_TRUE(region.contains(QPoint(230, 230 - 158))) << "a segment takes clicks";
    EXPECT_FALSE(region.contains(QPoint(230, 230))) << "the middle lets them through";
    EXPECT_FALSE(region.contains(QPoint(5, 5))) << "the corner lets them through";
    EXPECT_TRUE(service_.containsInteractivePoint(QPoint(532, 332 - 158)));
    EXPECT_FALSE(service_.containsInteractivePoint(QPoint(532, 332)));
    EXPECT_FALSE(service_.containsInteractivePoint(QPoint(1200, 700)));
}

// The catalog stage sizes the panel 380 by 510 and the editor 440 by 560; the panel centre (190,
// 255) lies inside and its corner pixel does not.
TEST_F(PaletteWindows, APanelTakesClicksAndSizesByStage)
{
    service_.present("catalog", true, 9);
    openAround({100, 300, 64, 64});
    EXPECT_EQ(service_.panel().size(), QSize(380, 510));
    ASSERT_TRUE(windows_->inputRegion && *windows_->inputRegion);
    EXPECT_TRUE((*windows_->inputRegion)->contains(QPoint(190, 255))) << "the panel takes clicks";
    EXPECT_FALSE((*windows_->inputRegion)->contains(QPoint(1, 1))) << "its rounded corner lets them through";
    // A report while the palette is hidden changes only the stored size.
    service_.orderOut();
    service_.present("editor", true, 9);
    EXPECT_FALSE(service_.panel().isVisible());
    service_.show();
    EXPECT_EQ(service_.panel().size(), QSize(440, 560));
}

// Without a compositor the panel is cut with a mask and the view is told through a property to
// paint an opaque backdrop; showing again with a compositor clears both.
TEST_F(PaletteWindows, WithoutACompositorTheWindowIsCutToItsShape)
{
    windows_->composited = false;
    service_.present("home", true, 4);
    openAround({500, 300, 64, 64});
    QRegion mask = service_.panel().mask();
    EXPECT_FALSE(mask.isEmpty());
    EXPECT_TRUE(mask.contains(QPoint(230, 230)));
    EXPECT_FALSE(mask.contains(QPoint(2, 2))) << "a corner would show black";
    EXPECT_TRUE(view_->property(sorvaneOpaqueBackdropProperty).toBool()) << "the UI was not told to draw opaque";
    windows_->composited = true;
    service_.show();
    EXPECT_TRUE(service_.panel().mask().isEmpty());
    EXPECT_FALSE(view_->property(sorvaneOpaqueBackdropProperty).toBool());
}

// Once the view publishes a QPainterPath, it replaces the wheel's default shape: the middle now
// takes clicks and the ring point 158 out, outside the radius 100 disc, no longer does.
TEST_F(PaletteWindows, TheShapeTheUiPublishesIsTheOneThatTakesClicks)
{
    service_.present("home", true, 9);
    openAround({500, 300, 64, 64});
    // The UI's own outline: here a disc of radius 100 in the middle of the wheel.
    QPainterPath disc;
    disc.addEllipse(QPointF(230, 230), 100, 100);
    view_->setProperty(sorvaneInputShapeProperty, QVariant::fromValue(disc));
    ASSERT_TRUE(windows_->inputRegion && *windows_->inputRegion);
    EXPECT_TRUE((*windows_->inputRegion)->contains(QPoint(230, 230)));
    EXPECT_FALSE((*windows_->inputRegion)->contains(QPoint(230, 230 - 158))) << "outside the published shape";
    EXPECT_TRUE(service_.containsInteractivePoint(QPoint(532, 332)));
}

// Presses that keep the palette: one on a segment, a middle button one, any while dismissal is
// suspended, and one the palette already saw; a right press on the transparent middle hides it.
TEST_F(PaletteWindows, APressElsewhereHidesItButNotOneOnTheWheelOrWhileAChooserIsOpen)
{
    service_.present("home", true, 9);
    openAround({500, 300, 64, 64});
    ASSERT_TRUE(windows_->onPress) << "presses are not watched while the palette shows";
    windows_->press(1, QPoint(532, 332 - 158));
    EXPECT_TRUE(service_.panel().isVisible()) << "a press on a segment";
    windows_->press(2, QPoint(1200, 700));
    EXPECT_TRUE(service_.panel().isVisible()) << "a middle button press";
    service_.setSuspendsDismissal(true);
    windows_->press(1, QPoint(1200, 700));
    EXPECT_TRUE(service_.panel().isVisible()) << "while a chooser is open";
    service_.setSuspendsDismissal(false);
    // A press the palette received itself, reported after its handling moved the panel away.
    QMouseEvent own(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    // The same timestamp is given to the desktop-wide press below, which is how that press is
    // matched to this one.
    own.setTimestamp(777);
    QApplication::sendEvent(view_, &own);
    windows_->press(1, QPoint(1200, 700), 777);
    EXPECT_TRUE(service_.panel().isVisible()) << "the palette's own press";
    windows_->press(3, QPoint(532, 332), 778);
    EXPECT_FALSE(service_.panel().isVisible()) << "a right press on the transparent middle";
    EXPECT_TRUE(windows_->activated.empty()) << "a press elsewhere does not give the focus back";
}

// Runs the event loop for a while.
void processFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The press with the button still held leaves the palette up; a counted drag before the release
// keeps it, while a release without a drag hides it.
TEST_F(PaletteWindows, APressThatStartsADragOfFilesKeepsThePalette)
{
    service_.present("home", false, 0);
    openAround({500, 300, 64, 64});
    // The press in the file manager that starts dragging a file towards the drop screen.
    windows_->held = true;
    windows_->press(1, QPoint(1200, 700));
    processFor(60);
    EXPECT_TRUE(service_.panel().isVisible()) << "the button is still down";
    ++windows_->drags;
    processFor(60);
    windows_->held = false;
    processFor(100);
    EXPECT_TRUE(service_.panel().isVisible()) << "a drag started: the palette is its target";

    // A plain click elsewhere, the button let go without a drag, still hides it.
    windows_->held = true;
    windows_->press(1, QPoint(1200, 700));
    processFor(60);
    windows_->held = false;
    processFor(100);
    EXPECT_FALSE(service_.panel().isVisible());
}

// The window active at the first invocation, 42, is kept across an invocation made while the panel
// itself is active, and Escape hides the panel and activates 42 once.
TEST_F(PaletteWindows, EscapeGivesTheFocusBackToTheWindowBefore)
{
    windows_->active = 42;
    service_.present("home", false, 0);
    openAround({500, 300, 64, 64});
    EXPECT_EQ(service_.previousApp(), 42u);
    // Invoked again while the palette itself is active: the window before stays.
    windows_->active = service_.panel().winId();
    service_.beginInvocation(std::nullopt);
    EXPECT_EQ(service_.previousApp(), 42u);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&service_.panel(), &escape);
    EXPECT_FALSE(service_.panel().isVisible());
    EXPECT_EQ(windows_->activated, std::vector<WindowSystem::WindowId>{42});
    windows_->active.reset();
    service_.beginInvocation(std::nullopt);
    EXPECT_FALSE(service_.previousApp()) << "no active window stores none";
}

// The settings stage moves the view into the settings window; Escape there runs the dismissal
// callback once and puts the view back on the visible panel.
TEST_F(PaletteWindows, TheSettingsWindowTakesTheViewAndGivesItBack)
{
    service_.present("home", true, 9);
    openAround({500, 300, 64, 64});
    service_.present("settings", true, 9);
    EXPECT_FALSE(service_.panel().isVisible());
    EXPECT_TRUE(service_.settingsWindow().isVisible());
    EXPECT_EQ(view_->window(), &service_.settingsWindow());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&service_.settingsWindow(), &escape);
    EXPECT_EQ(settingsDismissed_, 1);
    EXPECT_FALSE(service_.settingsWindow().isVisible());
    EXPECT_TRUE(service_.panel().isVisible());
    EXPECT_EQ(view_->window(), &service_.panel());
}

// The shape changes while the view sits in the settings window; going back home must still
// reparent the view and show the panel.
TEST_F(PaletteWindows, SettingsOpenWhileTheViewPublishesItsShape)
{
    // The hosted UI publishes the wheel's outline; moving the view into the settings window must
    // not measure it against the panel it no longer belongs to.
    QPainterPath shape;
    shape.addEllipse(QRectF(20, 20, 400, 400));
    view_->setProperty(sorvaneInputShapeProperty, QVariant::fromValue(shape));
    service_.present("home", true, 9);
    openAround({500, 300, 64, 64});
    service_.present("settings", true, 9);
    EXPECT_TRUE(service_.settingsWindow().isVisible());
    EXPECT_EQ(view_->window(), &service_.settingsWindow());
    view_->setProperty(sorvaneInputShapeProperty, QVariant::fromValue(QPainterPath(shape.translated(1, 1))));
    service_.present("home", true, 9);
    EXPECT_EQ(view_->window(), &service_.panel());
    EXPECT_TRUE(service_.panel().isVisible());
}

// A focused child keeps the focus through showing; with none, the view itself gets it.
TEST_F(PaletteWindows, ShowingKeepsTheFocusWhereTheViewPutIt)
{
    // The UI focuses its wheel when the wheel appears; showing the panel must leave it there, or
    // the wheel's keys do nothing until the user tabs back to it.
    auto* wheel = new QWidget(view_);
    wheel->setFocusPolicy(Qt::StrongFocus);
    wheel->setFocus();
    service_.present("home", true, 9);
    openAround({500, 300, 64, 64});
    EXPECT_EQ(service_.panel().focusWidget(), wheel);
    // A view with no focused part gets the focus itself.
    wheel->clearFocus();
    service_.show();
    EXPECT_EQ(service_.panel().focusWidget(), view_);
}

// Suspending dismissal drops the stays-on-top flag without hiding the panel, and lifting it
// restores the flag.
TEST_F(PaletteWindows, AChooserSuspendsStayingOnTop)
{
    service_.present("home", true, 9);
    openAround({500, 300, 64, 64});
    QWindow* window = service_.panel().windowHandle();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->flags() & Qt::WindowStaysOnTopHint);
    service_.setSuspendsDismissal(true);
    EXPECT_FALSE(window->flags() & Qt::WindowStaysOnTopHint) << "a chooser must be able to come above the palette";
    EXPECT_TRUE(service_.panel().isVisible());
    service_.setSuspendsDismissal(false);
    EXPECT_TRUE(window->flags() & Qt::WindowStaysOnTopHint);
}

// A drop of only a web URL is refused and reports nothing; a mixed drop is accepted and reports
// just the local path, non-ASCII letters and extra dot kept.
TEST_F(PaletteWindows, OnlyLocalFilesCanBeDropped)
{
    std::vector<std::filesystem::path> dropped;
    service_.setOnFilesDropped([&](std::vector<std::filesystem::path> files) { dropped = std::move(files); });
    auto* dropView = service_.panel().findChild<FileDropView*>();
    ASSERT_TRUE(dropView);
    // Sends a drag-enter and then a drop with the same data and returns whether the enter was
    // accepted.
    auto drag = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dropView, &enter);
        bool accepted = enter.isAccepted();
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dropView, &drop);
        return accepted;
    };
    EXPECT_FALSE(drag({QUrl(QStringLiteral("https://example.com/a.pdf"))}));
    EXPECT_TRUE(dropped.empty());
    EXPECT_TRUE(drag({QUrl::fromLocalFile(QStringLiteral("/tmp/Relatório.final.pdf")),
                      QUrl(QStringLiteral("https://example.com/b.pdf"))}));
    EXPECT_EQ(dropped, std::vector<std::filesystem::path>{"/tmp/Relatório.final.pdf"});
}

} // namespace
} // namespace sorvane
