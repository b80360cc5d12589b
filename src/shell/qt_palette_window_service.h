#pragma once

#include "core/bridge/palette_window_service.h"
#include "shell/palette_windows.h"

#include <QPointer>

#include <memory>

namespace sorvane {

namespace channel {
class BinaryMessenger;
}

// The palette panel, the drop view and the settings window, sized by the UI's presentation
// reports and placed beside the selected file or the pointer.
class QtPaletteWindowService : public PaletteWindowService {
public:
    QtPaletteWindowService();
    ~QtPaletteWindowService() override;

    // Creates the UI inside the panel on the given messenger (the app library's entry point).
    void hostView(channel::BinaryMessenger& messenger);

    void present(const std::string& stage, bool hasFiles, std::int64_t actionCount) override;
    void show() override;
    void beginInvocation(std::optional<ScreenRect> fileFrame) override;
    bool suspendsDismissal() const override { return suspendsDismissal_; }
    void setSuspendsDismissal(bool suspends) override { suspendsDismissal_ = suspends; }
    void orderOut() override;
    void activatePreviousApp() override;
    void setOnSettingsDismissed(std::function<void()> hook) override { onSettingsDismissed_ = std::move(hook); }
    void setOnFilesDropped(std::function<void(std::vector<std::filesystem::path>)> hook) override;

    PalettePanel& panel() { return *panel_; }

private:
    void restorePalette();
    void dismiss();

    std::unique_ptr<PalettePanel> panel_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    FileDropView* dropView_ = nullptr;
    QPointer<QWidget> view_;
    bool radialMode_ = false;
    std::int64_t radialActionCount_ = 0;
    double preferredHeight_ = 270;
    double preferredWidth_ = 360;
    QPointF invocationPoint_;
    std::optional<ScreenRect> fileFrame_;
    bool suspendsDismissal_ = false;
    std::function<void()> onSettingsDismissed_;
};

} // namespace sorvane
