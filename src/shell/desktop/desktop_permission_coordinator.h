#pragma once

#include "core/bridge/permission_coordinator.h"

#include <functional>
#include <string>
#include <vector>

namespace sorvane {

class DesktopSettings;

// The permission states as a Linux desktop has them: "accessibility" is whether file anchoring
// can work, that is the AT-SPI bus is enabled or its registry answers (requesting file anchoring
// enables the bus), "inputMonitoring" whether raw input
// events can be listened to, the display settings from the desktop. Known sections open the
// desktop's matching settings where it has them; "openableSections" lists those, so that the
// settings screen can leave out the buttons that would open nothing.
class DesktopPermissionCoordinator : public PermissionCoordinator {
public:
    // A settings program for a section on one desktop (XDG_CURRENT_DESKTOP names it).
    struct SettingsCommand {
        const char* section;
        const char* desktop;
        std::vector<std::string> arguments;
    };
    static const std::vector<SettingsCommand>& settingsCommands();
    // The command for the section on the current desktop whose program is installed.
    static const SettingsCommand* commandFor(const std::string& section, const std::string& currentDesktop);

    DesktopPermissionCoordinator(const DesktopSettings& settings, std::function<bool()> inputMonitoring);

    channel::Map state() const override;
    void open(const std::string& section) override;
    void requestAccessibility() override;

private:
    const DesktopSettings& settings_;
    std::function<bool()> inputMonitoring_;
};

} // namespace sorvane
