/*
 * Tests the tray icon from outside, the way a desktop panel would see it. A fake
 * StatusNotifierWatcher on its own session-bus connection records the services that register. The
 * test then sends activation calls to the item and reads and clicks the dbusmenu layout, counting
 * results through the two callbacks it hands to TrayIcon. A second test starts an XEmbed tray
 * owner after the icon, embeds the icon window at a known spot and clicks it with xdotool. Each
 * wait pumps Qt's event loop through processUntil, so that both the item's replies and the X
 * events are delivered.
 */
#include "shell/tray/tray_icon.h"

#include "x11_session.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QThread>

#include <mutex>

#include <xcb/xcb.h>

namespace sorvane {
namespace {

using test::processUntil;

// A tray host as desktop panels run it: the StatusNotifierWatcher service on the session bus,
// recording the items that register. It answers from a thread of its own, as it would from its
// own process: Qt asks it with blocking calls from the main thread.
class WatcherObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    // Always reports a host, so an item that checks this property before registering finds one.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const
    {
        // The lock is needed because RegisterStatusNotifierItem runs on the watcher's thread while
        // the test reads the list from the main thread.
        std::lock_guard lock(mutex_);
        return items_;
    }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service)
    {
        std::lock_guard lock(mutex_);
        // Services are appended in arrival order and never deduplicated; callItem addresses only
        // the first one.
        items_ << service;
    }
    // Host registrations are accepted and ignored, because only items are recorded.
    void RegisterStatusNotifierHost(const QString&) {}

private:
    // The mutex is mutable so that the const items() can lock it.
    mutable std::mutex mutex_;
    QStringList items_;
};

class FakeTrayWatcher {
public:
    // The named connection is a bus client separate from the application's default session
    // connection, so the watcher name is owned by someone other than the tray item.
    FakeTrayWatcher() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("watcher")))
    {
        thread_.start();
        // Once moved, the object gets its bus calls on thread_, so it can answer while the main
        // thread waits on it.
        object_.moveToThread(&thread_);
        // Either failure throws, so a test never runs against a watcher that nobody can reach.
        if (!bus_.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")) ||
            !bus_.registerObject(QStringLiteral("/StatusNotifierWatcher"), &object_,
                                 QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties))
            throw std::runtime_error("the fake tray watcher cannot register");
    }
    ~FakeTrayWatcher()
    {
        // The object and the connection are dropped before the thread stops, so no call is queued
        // for an object whose thread has ended.
        bus_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
        thread_.quit();
        thread_.wait();
    }

    QStringList items() const { return object_.items(); }

    // Calls a method of the registered item (or its menu) and waits for the answer.
    QDBusMessage callItem(const QString& path, const QString& interface, const QString& method,
                          const QVariantList& arguments)
    {
        // The call goes to the first service that registered; the tests call only after waiting
        // for one.
        QDBusMessage message = QDBusMessage::createMethodCall(items().value(0), path, interface, method);
        message.setArguments(arguments);
        // The item answers from this process's main thread, so the call is sent asynchronously and
        // the event loop runs until the reply is in.
        QDBusPendingCall pending = bus_.asyncCall(message);
        processUntil([&] { return pending.isFinished(); });
        return pending.reply();
    }

private:
    QDBusConnection bus_;
    QThread thread_;
    WatcherObject object_;
};

// One flattened dbusmenu item: its numeric id plus its "label" and "type" properties, which are
// empty when absent.
struct MenuEntry {
    int id = 0;
    QString label;
    QString type;
};

// Reads a menu layout node, (ia{sv}av), depth first.
void readLayout(const QDBusArgument& node, std::vector<MenuEntry>& out)
{
    int id = 0;
    QVariantMap properties;
    QVariantList children;
    // A node is a structure of an id, a property map and a list of child nodes.
    node.beginStructure();
    node >> id >> properties >> children;
    node.endStructure();
    // Id 0 is the layout root, so it is left out; the result holds only real menu items, in
    // depth-first order.
    if (id != 0)
        out.push_back({id, properties.value(QStringLiteral("label")).toString(),
                       properties.value(QStringLiteral("type")).toString()});
    // Each child may arrive wrapped in a QDBusVariant; the local copy is unwrapped before it is
    // read as a nested structure.
    for (QVariant child : children) {
        if (child.userType() == qMetaTypeId<QDBusVariant>())
            child = child.value<QDBusVariant>().variant();
        readLayout(child.value<QDBusArgument>(), out);
    }
}

class TrayFixture : public testing::Test {
protected:
    std::unique_ptr<TrayIcon> makeTray()
    {
        // The first callback counts palette opens and the second counts quit requests.
        return std::make_unique<TrayIcon>([this] { ++opened_; }, [this] { ++quit_; });
    }
    int opened_ = 0;
    int quit_ = 0;
};

TEST_F(TrayFixture, APrimaryClickOpensThePaletteAndTheMenuHasOpenAndQuit)
{
    // The watcher exists before the tray, so the item's registration has someone to receive it.
    FakeTrayWatcher watcher;
    auto tray = makeTray();
    ASSERT_TRUE(processUntil([&] { return !watcher.items().isEmpty(); })) << "the tray icon did not register";
    const QString item = QStringLiteral("org.kde.StatusNotifierItem");
    const QString itemPath = QStringLiteral("/StatusNotifierItem");

    struct Reason {
        const char* method;
        int opens;
    };
    // Only Activate should open the palette; the other two reasons are expected to open nothing.
    for (Reason reason : {Reason{"Activate", 1}, Reason{"SecondaryActivate", 0}, Reason{"ContextMenu", 0}}) {
        int before = opened_;
        watcher.callItem(itemPath, item, QString::fromLatin1(reason.method), {0, 0});
        // When nothing is expected to open, the wait runs the full 500 ms, so a late open would
        // still be counted.
        processUntil([&] { return opened_ > before; }, 500);
        EXPECT_EQ(opened_ - before, reason.opens) << reason.method;
    }

    // Asks for the whole tree below the root (parent 0, depth -1), with all properties (empty name
    // list).
    QDBusMessage layout = watcher.callItem(QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                                           QStringLiteral("GetLayout"), {0, -1, QStringList()});
    // A good reply carries a revision and the layout; an error reply carries neither, and its
    // message is printed.
    ASSERT_EQ(layout.arguments().size(), 2) << layout.errorMessage().toStdString();
    std::vector<MenuEntry> entries;
    readLayout(layout.arguments().at(1).value<QDBusArgument>(), entries);
    // Expected order: Open, a separator, Quit.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].label, QStringLiteral("Open sorvane"));
    EXPECT_EQ(entries[1].type, QStringLiteral("separator"));
    EXPECT_EQ(entries[2].label, QStringLiteral("Quit sorvane"));

    // Each tuple holds an entry index, the opens expected from that click, and the expected
    // running total of quit_, which is never reset.
    for (auto [entry, opens, quits] : {std::tuple{0, 1, 0}, std::tuple{2, 0, 1}}) {
        int openedBefore = opened_;
        watcher.callItem(
            QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
            {entries[std::size_t(entry)].id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        processUntil([&] { return opened_ > openedBefore || quit_ == quits; }, 1000);
        EXPECT_EQ(opened_ - openedBefore, opens);
        EXPECT_EQ(quit_, quits);
    }
}

// An XEmbed tray that starts after the application: it owns the tray selection, announces
// itself and records the dock requests it receives.
class LateXEmbedTray {
public:
    // Uses a connection of its own, separate from Qt's, so the tray behaves as another X client.
    LateXEmbedTray() : connection_(X11Connection::open())
    {
        xcb_connection_t* c = connection_->connection();
        X11Display& display = connection_->display();
        // A 1×1 input-only window is enough to own the selection and to act as the tray's
        // identity.
        window_ = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, display.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_atom_t selection = display.atom("_NET_SYSTEM_TRAY_S0");
        // Owning the screen-0 tray selection is what makes this client the system tray.
        xcb_set_selection_owner(c, window_, selection, XCB_CURRENT_TIME);
        // A MANAGER client message on the root window announces the new owner: timestamp,
        // selection atom, owner window.
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = display.root();
        manager.type = display.atom("MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = window_;
        xcb_send_event(c, 0, display.root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&manager));
        xcb_flush(c);
    }

    // The icon window of the first dock request, once one came; the icon is then embedded in a
    // 22-pixel slot at (100, 100), as a panel would show it.
    std::optional<xcb_window_t> dockRequest()
    {
        xcb_connection_t* c = connection_->connection();
        X11Display& display = connection_->display();
        // Drains the queued events without blocking; XcbPtr frees each one.
        while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            // Masking with 0x7f drops the sent-event bit. After the first dock, every further
            // event is skipped.
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE || docked_)
                continue;
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event.get());
            // Tray opcode 0 is a dock request, and its third word is the icon window.
            if (message->type != display.atom("_NET_SYSTEM_TRAY_OPCODE") || message->data.data32[1] != 0)
                continue;
            docked_ = message->data.data32[2];
            xcb_window_t slot = xcb_generate_id(c);
            // Override-redirect keeps the window manager from moving the slot away from (100,
            // 100).
            const std::uint32_t values[] = {1};
            xcb_create_window(c, XCB_COPY_FROM_PARENT, slot, display.root(), 100, 100, 22, 22, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
            xcb_map_window(c, slot);
            // The icon window is reparented into the slot and then mapped, so it shows at the
            // slot's origin.
            xcb_reparent_window(c, *docked_, slot, 0, 0);
            xcb_map_window(c, *docked_);
            xcb_flush(c);
        }
        // Later calls keep returning the first docked window.
        return docked_;
    }

private:
    std::unique_ptr<X11Connection> connection_;
    xcb_window_t window_ = XCB_NONE;
    std::optional<xcb_window_t> docked_;
};

TEST_F(TrayFixture, TheIconJoinsATrayThatStartsLater)
{
    auto tray = makeTray();
    // The icon counts as visible even before any tray owns the selection.
    EXPECT_TRUE(tray->icon().isVisible()) << "shown even with no tray yet";
    // Waiting 300 ms first makes sure the tray really starts after the application.
    test::processFor(300);
    LateXEmbedTray late;
    ASSERT_TRUE(processUntil([&] { return late.dockRequest().has_value(); })) << "the icon did not ask to dock";
    // A primary click on the docked icon opens the palette.
    test::processFor(200);
    // (111, 111) is the middle of the 22-pixel slot placed at (100, 100): 100 + 11 on each axis.
    test::xdotool({"mousemove", "111", "111", "click", "1"});
    EXPECT_TRUE(processUntil([&] { return opened_ == 1; }, 2000));
}

} // namespace
} // namespace sorvane

#include "tray_x11_test.moc"
