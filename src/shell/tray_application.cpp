/*
 * Runs the tray process from start to end. It claims the single-instance socket, then builds the
 * desktop services and the bridge on an in-process channel whose messages run on the Qt main loop.
 * It adds the tray icon and only then listens for requests from other invocations. Menu, signal,
 * session and instance quits all go through one QuitController. After the loop ends, the bridge is
 * released before the messenger it uses.
 */
#include "shell/tray_application.h"

#include "channel/in_process_messenger.h"
#include "core/bridge/bridge.h"
#include "core/engine/recent_workspace_folders.h"
#include "shell/desktop_backend.h"
#include "shell/desktop_settings.h"
#include "shell/instance_channel.h"
#include "shell/instance_requests.h"
#include "shell/palette_style.h"
#include "shell/qt_main_queue.h"
#include "shell/quit_controller.h"
#include "shell/tray_icon.h"
#include "shell/tray_services.h"

#include <QApplication>
#include <QSettings>

#include <cstdio>

namespace sorvane {

namespace {

QSettings userSettings()
{
    // ~/.config/sorvane/settings.ini
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("sorvane"), QStringLiteral("settings"));
}

// Starts from the key stored in the settings file when one exists, and writes any new key back to
// that file.
ShortcutStore shortcutStore()
{
    ShortcutStore store;
    if (QVariant stored = userSettings().value(QStringLiteral("shortcutKey")); stored.isValid())
        store.key = stored.toString().toStdString();
    store.save = [](const std::string& key) {
        userSettings().setValue(QStringLiteral("shortcutKey"), QString::fromStdString(key));
    };
    return store;
}

// Resolves the running binary through /proc/self/exe; when that link cannot be read, the bare name
// "sorvane" is used instead.
std::filesystem::path executablePath()
{
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("sorvane") : self;
}

} // namespace

int runTrayApplication(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sorvane"));
    // The tray keeps running after the palette's last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(new PaletteStyle);

    InstanceChannel instance;
    std::shared_ptr<Bridge> bridge;
    FileManagerSelectionService* selection = nullptr;
    // Built before the bridge. Until Bridge::create sets it, the null check makes prepare return
    // false, so an early quit finishes at once.
    QuitController quit(
        [&bridge](std::function<void()> done) { return bridge && bridge->prepareToQuit(std::move(done)); });
    try {
        // False means another instance holds the socket, which is not an error (exit 0); a thrown
        // error exits with 1.
        if (!instance.claim()) {
            std::fputs("sorvane is already running.\n", stderr);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    quit.watchSignals();

    QtMainQueue mainQueue(&app);
    channel::InProcessMessenger messenger(
        [&mainQueue](std::function<void()> task) { mainQueue.post(std::move(task)); });
    DesktopSettings desktopSettings;
    TrayServices services = buildTrayServices(createDesktopBackend(QGuiApplication::platformName(), shortcutStore()),
                                              desktopSettings, executablePath());
    selection = services.selection;
    // The UI starts its handshake as soon as its view exists; the bridge answers it from the loop.
    services.palette->hostView(messenger.app());
    bridge = Bridge::create(std::move(services.bridge), messenger.host(), mainQueue);
    auto settings = bridge->settings();
    // A status without " registered" is printed, so a failed shortcut shows on the terminal.
    if (auto status = channel::textArg(channel::Value(settings), "shortcutStatus");
        status && status->find(" registered") == std::string::npos)
        std::fprintf(stderr, "sorvane: %s\n", status->c_str());

    TrayIcon tray([&bridge] { bridge->open(true, std::nullopt); }, [&quit] { quit.request(); });
    // The socket last: once it answers, the shortcut is registered and requests are served.
    try {
        instance.listen([&](const InstanceRequest& request) {
            return applyInstanceRequest(request, *bridge, *selection, [&quit] { quit.request(); });
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Drains the bridge's worker as the loop ends, while the bridge still exists.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&] { bridge->worker().drain(); });
    // Workspaces that killed jobs left in recently used folders, removed off the main thread.
    bridge->worker().async(
        [] { RecentWorkspaceFolders(RecentWorkspaceFolders::defaultFile()).removeStaleWorkspaces(); });
    int code = QApplication::exec();
    // The bridge goes before the messenger its channel is on.
    bridge.reset();
    return code;
}

} // namespace sorvane
