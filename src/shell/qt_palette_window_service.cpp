/*
 * Hosts the UI view in one of two windows and places the palette on screen. present() records the
 * stage's size and shape. For the settings stage it also moves the view into the settings window.
 * show() moves the view back, picks the screen under the file or pointer, and sets the panel's
 * geometry from NativePolicies. show() reads the file frame and pointer from stored fields, so
 * beginInvocation() must run first for a new invocation's position to be used.
 */
#include "shell/qt_palette_window_service.h"

#include "app/sorvane_app.h"
#include "shell/native_policies.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

namespace sorvane {

namespace {

struct StageSize {
    double width;
    double height;
};

// Home with files is the wheel at 460 square; home without files is 320 by 300. Any stage not
// named here gets 380 by 510.
StageSize sizeFor(const std::string& stage, bool hasFiles)
{
    if (stage == "home")
        return hasFiles ? StageSize{460, 460} : StageSize{320, 300};
    if (stage == "editor")
        return {440, 560};
    if (stage == "finished")
        return {380, 410};
    return {380, 510};
}

// Adding a widget to a layout reparents it, so passing the view here moves it from one window to
// the other. Each container's layout is created once, with no margins.
void fill(QWidget* container, QWidget* child)
{
    auto* layout = qobject_cast<QVBoxLayout*>(container->layout());
    if (!layout) {
        layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(child);
}

} // namespace

QtPaletteWindowService::QtPaletteWindowService()
    : panel_(std::make_unique<PalettePanel>()), settingsWindow_(std::make_unique<SettingsWindow>())
{
    dropView_ = new FileDropView(panel_.get());
    fill(panel_.get(), dropView_);
    // Seeded so that a show() before any beginInvocation() still has a pointer position.
    invocationPoint_ = QCursor::pos();
    panel_->onDismiss = [this] { dismiss(); };
    // Deactivation hides through orderOut() rather than dismiss(), so activatePreviousApp() is not
    // called.
    panel_->onDeactivated = [this] {
        // A click elsewhere hides the palette, unless a chooser owns the focus.
        if (!suspendsDismissal_ && panel_->isVisible())
            orderOut();
    };
    settingsWindow_->onDismiss = [this] {
        restorePalette();
        if (onSettingsDismissed_)
            onSettingsDismissed_();
        show();
    };
}

QtPaletteWindowService::~QtPaletteWindowService() = default;

void QtPaletteWindowService::hostView(channel::BinaryMessenger& messenger)
{
    view_ = sorvaneCreateAppView(messenger, dropView_);
    if (view_)
        fill(dropView_, view_);
}

void QtPaletteWindowService::setOnFilesDropped(std::function<void(std::vector<std::filesystem::path>)> hook)
{
    dropView_->onFiles = std::move(hook);
}

void QtPaletteWindowService::present(const std::string& stage, bool hasFiles, std::int64_t actionCount)
{
    if (stage == "settings") {
        radialMode_ = false;
        panel_->hide();
        if (view_)
            fill(settingsWindow_.get(), view_);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            settingsWindow_->move(area.center() - QPoint(settingsWindow_->width() / 2, settingsWindow_->height() / 2));
        }
        settingsWindow_->show();
        settingsWindow_->raise();
        settingsWindow_->activateWindow();
        return;
    }
    bool settingsWasVisible = settingsWindow_->isVisible();
    restorePalette();
    // The wheel is used only for the home stage with files; every other stage gets the rounded
    // panel.
    radialMode_ = stage == "home" && hasFiles;
    radialActionCount_ = actionCount;
    StageSize size = sizeFor(stage, hasFiles);
    preferredWidth_ = size.width;
    preferredHeight_ = size.height;
    panel_->roundedBackdrop = !radialMode_;
    // The palette is shown again only when it was already up or settings is being left. A size
    // report alone never brings up a hidden palette.
    if (panel_->isVisible() || settingsWasVisible)
        show();
}

void QtPaletteWindowService::restorePalette()
{
    if (view_ && view_->parentWidget() != dropView_)
        fill(dropView_, view_);
    settingsWindow_->hide();
}

void QtPaletteWindowService::show()
{
    restorePalette();
    std::optional<QPointF> anchor;
    if (fileFrame_)
        anchor = QPointF(fileFrame_->x + fileFrame_->width / 2, fileFrame_->y + fileFrame_->height / 2);
    QPoint anchorPoint = (anchor ? *anchor : invocationPoint_).toPoint();
    QScreen* screen = QGuiApplication::screenAt(anchorPoint);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // If no screen is found at all, a fixed 1000 by 800 area is used.
    QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1000, 800);
    ScreenRect visible{double(area.x()), double(area.y()), double(area.width()), double(area.height())};
    NativePolicies::ScreenPoint pointer{invocationPoint_.x(), invocationPoint_.y()};
    // For example, on a 0,0 1920 by 1080 area with the pointer at (100, 100) and no file frame,
    // the wheel is 460 wide. Centring would put its left edge at -130, so it is clamped to 8.
    ScreenRect frame = radialMode_ ? NativePolicies::radialFrame(pointer, visible, 460, fileFrame_)
                                   : NativePolicies::paletteFrame(pointer, visible, preferredHeight_, preferredWidth_, fileFrame_);
    panel_->setGeometry(QRectF(frame.x, frame.y, frame.width, frame.height).toRect());
    panel_->update();
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    if (view_)
        view_->setFocus();
}

void QtPaletteWindowService::beginInvocation(std::optional<ScreenRect> fileFrame)
{
    fileFrame_ = fileFrame;
    invocationPoint_ = QCursor::pos();
}

void QtPaletteWindowService::orderOut()
{
    panel_->hide();
    settingsWindow_->hide();
}

void QtPaletteWindowService::activatePreviousApp()
{
    // The window manager gives the focus back to the previously active window when the palette
    // hides; there is nothing to activate explicitly.
}

void QtPaletteWindowService::dismiss()
{
    orderOut();
    activatePreviousApp();
}

} // namespace sorvane
