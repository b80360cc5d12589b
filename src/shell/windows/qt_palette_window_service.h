#pragma once

#include "core/bridge/palette_window_service.h"
#include "shell/windows/file_drop_view.h"
#include "shell/windows/native_policies.h"
#include "shell/windows/palette_panel.h"
#include "shell/windows/settings_window.h"
#include "shell/windows/window_system.h"

#include <QPointer>

#include <memory>

namespace sorvane {

namespace channel {
class BinaryMessenger;
}

// The palette panel, the drop view and the settings window: sized by the UI's presentation
// reports, placed beside the selected file or around the pointer by NativePolicies, shaped so
// that clicks on the transparent parts of the wheel reach the windows beneath, and hidden by
// Escape, the UI's "hide" or a press elsewhere. The shape is the one the hosted UI publishes
// (its input-shape property); NativePolicies' material path stands in while it has none. The UI
// is told when no compositor runs, so that it draws an opaque backdrop.
class QtPaletteWindowService : public PaletteWindowService {
public:
    struct Desktop {
        std::shared_ptr<WindowSystem> windows;
        std::function<bool()> reduceMotion;
        std::function<bool()> reduceTransparency;
    };

    explicit QtPaletteWindowService(Desktop desktop);
    ~QtPaletteWindowService() override;

    // Creates the UI inside the panel on the given messenger (the app library's entry point).
    void hostView(channel::BinaryMessenger& messenger);
    // Hosts a given widget instead (tests).
    void hostWidget(QWidget* view);

    void present(const std::string& stage, bool hasFiles, std::int64_t actionCount) override;
    void show() override;
    void beginInvocation(std::optional<ScreenRect> fileFrame) override;
    bool suspendsDismissal() const override { return suspendsDismissal_; }
    // Also lets the palette leave the stay-on-top layer while a chooser is open, so that the
    // chooser, transient for it, comes above it.
    void setSuspendsDismissal(bool suspends) override;
    bool isShown() const override;
    void orderOut() override;
    void activatePreviousApp() override;
    void setOnSettingsDismissed(std::function<void()> hook) override { onSettingsDismissed_ = std::move(hook); }
    void setOnFilesDropped(std::function<void(std::vector<std::filesystem::path>)> hook) override;

    // True when a press at this global point (Qt coordinates) should reach the UI.
    bool containsInteractivePoint(QPoint global) const;

    PalettePanel& panel() { return *panel_; }
    SettingsWindow& settingsWindow() { return *settingsWindow_; }
    bool radialMode() const { return radialMode_; }
    std::optional<WindowSystem::WindowId> previousApp() const { return previousApp_; }

private:
    void restorePalette();
    void dismiss();
    void hideWindows();
    void updateMaterialMask();
    void keepRequestedGeometry();
    // The outline that takes the pointer, in the panel's coordinates.
    QPainterPath interactiveOutline() const;
    void watchPresses(bool on);
    void onPress(const WindowSystem::Press& press);
    bool isOwnWindow(WindowSystem::WindowId window) const;

    Desktop desktop_;
    std::unique_ptr<PalettePanel> panel_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    FileDropView* dropView_ = nullptr;
    QPointer<QWidget> view_;
    bool radialMode_ = false;
    std::int64_t radialActionCount_ = 0;
    double preferredHeight_ = 270;
    double preferredWidth_ = 360;
    NativePolicies::ScreenPoint invocationPoint_;
    std::optional<ScreenRect> fileFrame_;
    bool suspendsDismissal_ = false;
    std::function<void()> onSettingsDismissed_;
    std::optional<WindowSystem::WindowId> previousApp_;
    // The outline that takes the pointer, in the panel's coordinates.
    QPainterPath material_;
    std::unique_ptr<WindowSystem::PressWatch> pressWatch_;
    std::unique_ptr<QObject> shapeWatch_;
    std::unique_ptr<QObject> ownPressWatch_;
    unsigned long lastOwnPressTime_ = 0;
    QRect requestedFrame_;
    int geometryRetries_ = 0;
};

} // namespace sorvane
