#pragma once

#include "core/bridge/login_service.h"

#include <filesystem>

namespace sorvane {

// Launch at login through the XDG autostart entry sorvane.desktop. The entry counts as enabled
// only when it starts this executable and the desktop has not switched it off (Hidden=true, or
// X-GNOME-Autostart-enabled=false as GNOME writes it); an entry that cannot be read is unknown.
class XdgLoginService : public LoginService {
public:
    XdgLoginService(std::filesystem::path autostartFolder, std::filesystem::path executable);
    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
    static std::filesystem::path defaultFolder();

    void setEnabled(bool enabled) override;
    Status status() const override;

private:
    std::filesystem::path entry_;
    std::filesystem::path executable_;
};

} // namespace sorvane
