#pragma once

#include "core/bridge/pointer_gesture_service.h"
#include "core/bridge/shortcut_service.h"
#include "shell/desktop/file_manager_selection_service.h"
#include "shell/windows/window_system.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sorvane {

// The stored shortcut letter and how to store a new one.
struct ShortcutStore {
    std::optional<std::string> key;
    std::function<void(const std::string&)> save;
};

// The desktop services of one session, chosen in one place from Qt's platform name: the X11
// backend on "xcb" (with a connection), the Wayland backend on "wayland", the plain fallback
// elsewhere. A backend never gets a service it cannot run: where something is missing it gets
// the unavailable one, whose status says why.
struct DesktopBackend {
    std::string name; // "x11", "wayland" or "plain", for messages and tests
    std::shared_ptr<WindowSystem> windows;
    std::unique_ptr<ShortcutService> shortcut;
    std::unique_ptr<PointerGestureService> gesture;
    std::unique_ptr<FileManagerReader> reader; // null: only files handed over by `sorvane select`
    std::unique_ptr<IconLocator> locator;      // null: the wheel centres on the pointer
    std::function<bool()> inputMonitoring;     // whether raw input events can be listened to
};

DesktopBackend createDesktopBackend(const QString& platformName, ShortcutStore store);

} // namespace sorvane
