#pragma once

#include "core/bridge/screen_rect.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// The palette panel and the settings window as the bridge sees them.
class PaletteWindowService {
public:
    virtual ~PaletteWindowService() = default;

    // Adapts the panel to the UI's stage, whether files are selected and the wheel's action count.
    virtual void present(const std::string& stage, bool hasFiles, std::int64_t actionCount) = 0;
    // Shows the panel at the placement of the current invocation and gives it the focus.
    virtual void show() = 0;
    // Starts a new invocation: records the pointer and the optional frame of the file's icon
    // (global coordinates, origin at the top left).
    virtual void beginInvocation(std::optional<ScreenRect> fileFrame) = 0;
    // While true, the palette does not hide when it loses focus.
    virtual bool suspendsDismissal() const = 0;
    virtual void setSuspendsDismissal(bool suspends) = 0;
    // True while the panel or the settings window is on screen.
    virtual bool isShown() const = 0;
    // Orders the panel and the settings window out; the panel accepts mouse events again.
    virtual void orderOut() = 0;
    // Activates the application that was active before the palette opened, if it still runs.
    virtual void activatePreviousApp() = 0;

    // Hooks the bridge connects.
    virtual void setOnSettingsDismissed(std::function<void()> hook) = 0;
    virtual void setOnFilesDropped(std::function<void(std::vector<std::filesystem::path>)> hook) = 0;
};

} // namespace sorvane
