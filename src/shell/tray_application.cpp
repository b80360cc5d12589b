#include "shell/tray_application.h"

#include "channel/in_process_messenger.h"
#include "core/bridge/bridge.h"
#include "core/engine/recent_workspace_folders.h"
#include "shell/desktop_services.h"
#include "shell/engine_factory.h"
#include "shell/instance_channel.h"
#include "shell/qt_main_queue.h"
#include "shell/qt_palette_window_service.h"
#include "shell/x11/x11_shortcut_service.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QSettings>
#include <QStyle>
#include <QSystemTrayIcon>

#include <cstdio>
#include <unistd.h>

namespace sorvane {

namespace {

QSettings userSettings()
{
    // ~/.config/sorvane/settings.ini
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("sorvane"), QStringLiteral("settings"));
}

xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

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
    QApplication::setQuitOnLastWindowClosed(false);

    InstanceChannel instance;
    std::weak_ptr<Bridge> weakBridge;
    FileManagerSelectionService* selection = nullptr;
    bool quitting = false;
    auto quit = [&] {
        auto bridge = weakBridge.lock();
        if (quitting)
            return;
        quitting = true;
        if (!bridge || !bridge->prepareToQuit([] { QCoreApplication::quit(); }))
            QCoreApplication::quit();
    };
    bool listening = instance.listen([&](InstanceRequest request) {
        auto bridge = weakBridge.lock();
        if (!bridge)
            return;
        if (request.command == "quit") {
            quit();
            return;
        }
        if (request.command == "select" && selection) {
            std::vector<std::filesystem::path> files(request.paths.begin(), request.paths.end());
            selection->setPending(std::move(files));
        }
        bridge->open(true, std::nullopt);
    });
    if (!listening) {
        std::fputs("sorvane is already running.\n", stderr);
        return 0;
    }

    QtMainQueue mainQueue(&app);
    channel::InProcessMessenger messenger(
        [&mainQueue](std::function<void()> task) { mainQueue.post(std::move(task)); });
    auto palette = std::make_shared<QtPaletteWindowService>();

    std::optional<std::string> storedKey;
    if (QVariant stored = userSettings().value(QStringLiteral("shortcutKey")); stored.isValid())
        storedKey = stored.toString().toStdString();
    auto shortcut = std::make_unique<X11ShortcutService>(x11Connection(), storedKey, [](const std::string& key) {
        userSettings().setValue(QStringLiteral("shortcutKey"), QString::fromStdString(key));
    });
    QAbstractEventDispatcher::instance()->installNativeEventFilter(shortcut.get());
    auto finder = std::make_unique<FileManagerSelectionService>();
    selection = finder.get();

    BridgeServices services;
    services.palette = palette;
    services.shortcut = std::move(shortcut);
    services.gesture = std::make_unique<UnavailablePointerGesture>();
    services.permissions = std::make_unique<DesktopPermissionCoordinator>();
    services.login = std::make_unique<XdgLoginService>(XdgLoginService::defaultFolder(), executablePath());
    services.finder = std::move(finder);
    services.workspace = std::make_unique<QtWorkspaceService>();
    services.chooser = std::make_unique<QtFileChooserService>();
    services.engine = createEngineService();
    // The UI starts its handshake as soon as its view exists; the bridge answers it from the loop.
    palette->hostView(messenger.app());
    auto bridge = Bridge::create(std::move(services), messenger.host(), mainQueue);
    weakBridge = bridge;

    QSystemTrayIcon tray;
    QMenu menu;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray.setIcon(QIcon::fromTheme(QStringLiteral("document-export"),
                                      QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView)));
        tray.setToolTip(QStringLiteral("sorvane — Every file, one gesture"));
        menu.addAction(QStringLiteral("Open sorvane"), [&] { bridge->open(true, std::nullopt); });
        menu.addSeparator();
        menu.addAction(QStringLiteral("Quit sorvane"), quit);
        tray.setContextMenu(&menu);
        QObject::connect(&tray, &QSystemTrayIcon::activated, &tray, [&](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                bridge->open(true, std::nullopt);
        });
        tray.show();
    }
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&] { bridge->worker().drain(); });
    // Workspaces that killed jobs left in recently used folders, removed off the main thread.
    bridge->worker().async([] { RecentWorkspaceFolders(RecentWorkspaceFolders::defaultFile()).removeStaleWorkspaces(); });
    return QApplication::exec();
}

} // namespace sorvane
