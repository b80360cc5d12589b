#pragma once

#include "core/bridge/bridge.h"
#include "shell/desktop/desktop_backend.h"
#include "shell/desktop/desktop_notifier.h"
#include "shell/desktop/desktop_settings.h"
#include "shell/desktop/file_manager_selection_service.h"
#include "shell/windows/qt_file_chooser_service.h"
#include "shell/windows/qt_palette_window_service.h"

#include <filesystem>
#include <memory>

namespace sorvane {

// Everything the tray application's bridge works with, built from the session's desktop
// backend: the palette windows, the selection service (kept by pointer so that `sorvane select`
// can hand files to it) and the bridge's services.
struct TrayServices {
    std::shared_ptr<QtPaletteWindowService> palette;
    FileManagerSelectionService* selection = nullptr;
    QtFileChooserService* chooser = nullptr;
    // Owned by the bridge's services; also tells at start how to open the palette without a tray.
    DesktopNotifier* notifier = nullptr;
    BridgeServices bridge;
};

TrayServices buildTrayServices(DesktopBackend backend, const DesktopSettings& settings,
                               const std::filesystem::path& executable);

} // namespace sorvane
