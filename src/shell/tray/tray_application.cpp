#include "shell/tray/tray_application.h"

#include "channel/in_process_messenger.h"
#include "core/bridge/bridge.h"
#include "core/engine/recent_workspace_folders.h"
#include "core/platform/platform_module.h"
#include "shell/cli/executables.h"
#include "shell/desktop/desktop_backend.h"
#include "shell/desktop/desktop_settings.h"
#include "shell/desktop/shell_texts.h"
#include "shell/instance/instance_channel.h"
#include "shell/instance/instance_requests.h"
#include "shell/tray/qt_main_queue.h"
#include "shell/tray/quit_controller.h"
#include "shell/tray/tray_icon.h"
#include "shell/tray/tray_services.h"
#include "shell/windows/tooltip_delay_style.h"

#include <QApplication>
#include <QSettings>
#include <QSystemTrayIcon>

#include <cstdio>

namespace sorvane {

namespace {

QSettings userSettings()
{
    // ~/.config/sorvane/settings.ini
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("sorvane"), QStringLiteral("settings"));
}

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

// Prints the text and shows it as a desktop notification where a notification server runs.
void announceWithoutTray(const std::string& text, NotificationService& notifier)
{
    std::fprintf(stderr, "sorvane: %s\n", text.c_str());
    notifier.notify({"sorvane", text, {}}, {});
}

} // namespace

int runTrayApplication(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sorvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(new TooltipDelayStyle);

    InstanceChannel instance;
    std::shared_ptr<Bridge> bridge;
    FileManagerSelectionService* selection = nullptr;
    QuitController quit(
        [&bridge](std::function<void()> done) { return bridge && bridge->prepareToQuit(std::move(done)); });
    try {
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
                                              desktopSettings, commandLineExecutable());
    selection = services.selection;
    DesktopNotifier* notifier = services.notifier;
    // The UI starts its handshake as soon as its view exists; the bridge answers it from the loop.
    services.palette->hostView(messenger.app());
    bridge = Bridge::create(std::move(services.bridge), messenger.host(), mainQueue);
    services.chooser->setPlacement({[palette = services.palette]() -> QWidget* { return &palette->panel(); },
                                    [&bridge]() -> std::optional<std::filesystem::path> {
                                        return bridge ? bridge->selectionFolder() : std::nullopt;
                                    }});
    auto settings = bridge->settings();
    if (auto status = channel::textArg(channel::Value(settings), "shortcutStatus");
        status && status->find(" registered") == std::string::npos)
        std::fprintf(stderr, "sorvane: %s\n", status->c_str());

    TrayIcon tray([&bridge] { bridge->open(true, std::nullopt); }, [&quit] { quit.request(); });
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Nothing of sorvane shows until the palette is opened: say once how to open it.
        std::optional<std::string> key;
        auto status = channel::textArg(channel::Value(settings), "shortcutStatus");
        if (status && status->find(" registered") != std::string::npos)
            key = channel::textArg(channel::Value(settings), "shortcutKey");
        announceWithoutTray(texts::noTray(key), *notifier);
    }
    // The socket last: once it answers, the shortcut is registered and requests are served.
    try {
        instance.listen([&](const InstanceRequest& request) {
            return applyInstanceRequest(request, *bridge, *selection, [&quit] { quit.request(); });
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&] { bridge->worker().drain(); });
    // Workspaces that killed jobs left in recently used folders, removed off the main thread.
    bridge->worker().async(
        [] { RecentWorkspaceFolders(RecentWorkspaceFolders::defaultFile()).removeStaleWorkspaces(); });
    // The document modules (images, recognition, text layout, fonts) load on first use; here they
    // load while the tray waits, so that the first job does not.
    bridge->worker().async([] { preloadPlatformModules(); });
    int code = QApplication::exec();
    // The bridge goes before the messenger its channel is on.
    bridge.reset();
    return code;
}

} // namespace sorvane
