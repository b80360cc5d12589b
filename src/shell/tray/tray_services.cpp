/*
 * Assembles the tray's services from one desktop backend. The backend's parts are moved into the
 * bridge's services. The selection, chooser and notifier stay reachable through raw pointers into
 * objects that the bridge's services own.
 */
#include "shell/tray/tray_services.h"

#include "shell/cli/engine_factory.h"
#include "shell/desktop/desktop_permission_coordinator.h"
#include "shell/desktop/qt_workspace_service.h"
#include "shell/desktop/xdg_login_service.h"
#include "shell/windows/qt_file_chooser_service.h"

namespace sorvane {

TrayServices buildTrayServices(DesktopBackend backend, const DesktopSettings& settings,
                               const std::filesystem::path& executable)
{
    TrayServices services;
    // These lambdas hold a reference to settings, so settings must outlive the palette and
    // workspace services.
    auto reduceMotion = [&settings] { return settings.reduceMotion(); };
    services.palette = std::make_shared<QtPaletteWindowService>(QtPaletteWindowService::Desktop{
        backend.windows, reduceMotion, [&settings] { return settings.reduceTransparency(); }});
    auto selection =
        std::make_unique<FileManagerSelectionService>(std::move(backend.reader), std::move(backend.locator));
    // Taken before the unique_ptr moves into bridge.finder; the pointer stays valid as long as the
    // bridge's services keep the object, and the same holds for chooser and notifier below.
    services.selection = selection.get();

    BridgeServices& bridge = services.bridge;
    bridge.palette = services.palette;
    bridge.shortcut = std::move(backend.shortcut);
    bridge.gesture = std::move(backend.gesture);
    bridge.permissions = std::make_unique<DesktopPermissionCoordinator>(settings, std::move(backend.inputMonitoring));
    bridge.login = std::make_unique<XdgLoginService>(XdgLoginService::defaultFolder(), executable);
    bridge.finder = std::move(selection);
    bridge.workspace = std::make_unique<QtWorkspaceService>(reduceMotion);
    auto chooser = std::make_unique<QtFileChooserService>();
    services.chooser = chooser.get();
    bridge.chooser = std::move(chooser);
    bridge.engine = createEngineService();
    auto notifier = std::make_unique<DesktopNotifier>();
    services.notifier = notifier.get();
    bridge.notifications = std::move(notifier);
    return services;
}

} // namespace sorvane
