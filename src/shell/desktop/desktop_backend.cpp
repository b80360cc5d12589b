/*
 * Builds the DesktopBackend for Qt's platform. On xcb with a live X connection it sets up the X11
 * window system, shortcut and raw-input gesture services, clipboard reading and accessibility
 * lookups. On Wayland it uses the plain services with compositing, and a portal shortcut when the
 * portal exists. Anywhere else it uses the plain services. A service that cannot run is replaced
 * by its unavailable variant.
 */
#include "shell/desktop/desktop_backend.h"

#include "shell/desktop/atspi/atspi_icon_locator.h"
#include "shell/desktop/atspi/atspi_selection_count.h"
#include "shell/desktop/plain/plain_window_system.h"
#include "shell/desktop/plain/unavailable_pointer_gesture.h"
#include "shell/desktop/plain/unavailable_shortcut_service.h"
#include "shell/desktop/shell_texts.h"
#include "shell/desktop/wayland/portal_shortcut_service.h"
#include "shell/desktop/x11/x11_clipboard.h"
#include "shell/desktop/x11/x11_file_manager_reader.h"
#include "shell/desktop/x11/x11_pointer_gesture_service.h"
#include "shell/desktop/x11/x11_raw_input.h"
#include "shell/desktop/x11/x11_shortcut_service.h"
#include "shell/desktop/x11/x11_window_system.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>

namespace sorvane {

namespace {

std::optional<X11Display> qtX11Display()
{
    // Qt's X11 native interface exists only on the xcb platform; without it or its connection,
    // nothing is returned and the caller falls back.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    return X11Display(connection, firstRoot(connection));
}

// Also the base of the Wayland backend, which then swaps in a portal shortcut; input monitoring is
// always off here.
DesktopBackend plain(ShortcutStore store, bool compositing, const char* gestureReason, std::string name)
{
    DesktopBackend backend;
    backend.name = std::move(name);
    backend.windows = std::make_shared<PlainWindowSystem>(compositing);
    backend.shortcut = std::make_unique<UnavailableShortcutService>(store.key, store.save);
    backend.gesture = std::make_unique<UnavailablePointerGesture>(gestureReason);
    backend.inputMonitoring = [] { return false; };
    return backend;
}

DesktopBackend x11(X11Display display, ShortcutStore store)
{
    DesktopBackend backend;
    backend.name = "x11";
    std::shared_ptr<X11RawInput> rawInput = X11RawInput::open();
    auto windows = std::make_shared<X11WindowSystem>(display, rawInput);
    backend.windows = windows;
    // The window system and the shortcut service read X events through Qt's native event filters,
    // which do not own them; moving them into the backend keeps the installed pointers valid.
    QAbstractEventDispatcher::instance()->installNativeEventFilter(windows.get());
    auto shortcut = std::make_unique<X11ShortcutService>(display, store.key, store.save);
    QAbstractEventDispatcher::instance()->installNativeEventFilter(shortcut.get());
    // Each shortcut press hands its X timestamp to the window system.
    shortcut->setOnPressTime([windows](std::uint32_t time) { windows->noteUserTime(time); });
    backend.shortcut = std::move(shortcut);
    // Without raw input the gesture is unavailable, and inputMonitoring below reports false.
    if (rawInput)
        backend.gesture = std::make_unique<X11PointerGestureService>(rawInput, windows);
    else
        backend.gesture = std::make_unique<UnavailablePointerGesture>(texts::gestureUnavailable);
    if (auto clipboard = X11Clipboard::open()) {
        auto reader = std::make_unique<X11FileManagerReader>(windows, std::move(clipboard));
        // std::function needs a copyable callable and AtspiSelectionCount cannot be copied, so the
        // lambda holds it through a shared_ptr; the counter and its bus connection live as long as
        // copies of the function do.
        reader->setSelectionCount(
            [count = std::make_shared<AtspiSelectionCount>()](std::int64_t process) { return count->count(process); });
        backend.reader = std::move(reader);
    }
    // Created at startup so that its constructor registers for focus events before the first
    // search.
    backend.locator = std::make_unique<AtspiIconLocator>();
    backend.inputMonitoring = [available = rawInput != nullptr] { return available; };
    return backend;
}

DesktopBackend wayland(ShortcutStore store)
{
    DesktopBackend backend = plain(store, true, texts::gestureUnavailableOnWayland, "wayland");
    if (PortalShortcutService::available())
        backend.shortcut = std::make_unique<PortalShortcutService>(store.key, store.save);
    return backend;
}

} // namespace

DesktopBackend createDesktopBackend(const QString& platformName, ShortcutStore store)
{
    // An xcb platform without an X connection falls through to the plain backend, since its name
    // does not start with wayland.
    if (platformName == QLatin1String("xcb")) {
        if (auto display = qtX11Display())
            return x11(*display, std::move(store));
    }
    if (platformName.startsWith(QLatin1String("wayland")))
        return wayland(std::move(store));
    return plain(std::move(store), false, texts::gestureUnavailable, "plain");
}

} // namespace sorvane
