/*
 * Runs the portal shortcut service and the desktop settings against a fake portal on the test
 * session's bus. FakePortal owns the portal's well-known name on a connection of its own and
 * answers Get, Read, CreateSession and BindShortcuts. Each shortcut request gets its handle path
 * as the reply and then a Response signal on that path. The tests drive the fake from the main
 * thread through setSetting, activate and refuseBinding, and read back session and triggers, so
 * its shared fields are held under one mutex. The portal must exist before the code under test
 * asks for it: the first test checks that availability is false until then.
 */
#include "shell/desktop/desktop_settings.h"
#include "shell/desktop/shell_texts.h"
#include "shell/desktop/wayland/portal_shortcut_service.h"

#include "x11_session.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <mutex>

namespace sorvane {
namespace {

using test::processUntil;

const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// The desktop portal's GlobalShortcuts interface as KDE Plasma offers it, answering raw messages
// from a thread of its own (the service makes blocking calls from the main thread). Requests are
// answered through Response signals on the request path the caller's token names.
class FakePortal : public QDBusVirtualObject {
public:
    // A separately named connection gives the portal a unique bus name apart from the test
    // process's default session connection.
    FakePortal() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal")))
    {
        thread_.start();
        moveToThread(&thread_);
        if (!bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop")) ||
            !bus_.registerVirtualObject(desktopPath, this))
            throw std::runtime_error("the fake portal cannot register");
    }
    // Unregistering and disconnecting come before the thread stops, so no message is dispatched to
    // the object after its thread has quit.
    ~FakePortal() override
    {
        bus_.unregisterObject(desktopPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        thread_.quit();
        thread_.wait();
    }

    // No introspection data is offered; messages are told apart by member name alone in
    // handleMessage.
    QString introspect(const QString&) const override { return {}; }

    // Returns true for each message it answers; any other member returns false and is left
    // unhandled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        if (member == QLatin1String("Get")) {
            // Any property Get, whatever interface and name it asks for, is answered with the
            // unsigned 1 inside a variant.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
            return true;
        }
        if (member == QLatin1String("Read")) {
            // The settings' first version wraps the value in one variant more.
            QString key =
                message.arguments().at(0).toString() + QLatin1Char('/') + message.arguments().at(1).toString();
            // The key just built has the form setSetting stores, e.g.
            // org.gnome.desktop.interface/enable-animations; the lock guards settings_ against the
            // test thread.
            std::lock_guard lock(mutex_);
            // A setting never stored is answered with the portal's NotFound error, with the key as
            // its message.
            if (!settings_.contains(key)) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), key));
                return true;
            }
            // Example: for false, the reply is variant(variant(false)).
            QDBusVariant inner(settings_.value(key));
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
            return true;
        }
        // Only the two shortcut requests go on from here.
        if (member != QLatin1String("CreateSession") && member != QLatin1String("BindShortcuts"))
            return false;
        // The options dictionary is the last argument of both calls; its handle_token names the
        // request path.
        QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().back());
        // The caller's unique name becomes a path element: :1.42 loses its colon and turns into
        // 1_42, giving /org/freedesktop/portal/desktop/request/1_42/<token>.
        QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                              .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        // The reply with the request path goes out before the Response signal.
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QVariantMap results;
        // Response code 0 is success; a refused binding sends 1 with empty results.
        uint response = 0;
        std::lock_guard lock(mutex_);
        if (member == QLatin1String("CreateSession")) {
            // The session path is built like the request path, from session_handle_token, and kept
            // for activate, which names it in Activated.
            session_ = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                           .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
            results.insert(QStringLiteral("session_handle"), session_);
        } else {
            // a(sa{sv}): the shortcut's id and its properties.
            const auto shortcuts = message.arguments().at(1).value<QDBusArgument>();
            shortcuts.beginArray();
            while (!shortcuts.atEnd()) {
                QString id;
                QVariantMap properties;
                shortcuts.beginStructure();
                shortcuts >> id >> properties;
                shortcuts.endStructure();
                // Each shortcut is recorded as its id, a space and its preferred trigger, e.g.
                // open-palette CTRL+ALT+K.
                triggers_ << id + QLatin1Char(' ') + properties.value(QStringLiteral("preferred_trigger")).toString();
            }
            shortcuts.endArray();
            // Shortcuts are recorded even when the binding is then refused.
            response = refuseBinding_ ? 1 : 0;
        }
        QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Response"));
        // The Response signal carries the code and the results; only CreateSession fills results,
        // with session_handle.
        signal << response << results;
        connection.send(signal);
        return true;
    }

    // A desktop setting, as Read answers it and SettingChanged announces it.
    void setSetting(const QString& nameSpace, const QString& key, const QVariant& value, bool announce)
    {
        {
            std::lock_guard lock(mutex_);
            // Stored under namespace/key, the form Read looks up.
            settings_.insert(nameSpace + QLatin1Char('/') + key, value);
        }
        // Without an announcement the value is seen only by later Read calls, like a setting
        // already in place when the reader starts.
        if (!announce)
            return;
        QDBusMessage signal = QDBusMessage::createSignal(desktopPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        // SettingChanged wraps the value in a single variant, one level fewer than Read's reply.
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        bus_.send(signal);
    }

    // Presses the shortcut, as the desktop reports it.
    void activate(const QString& id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(desktopPath, shortcutsInterface, QStringLiteral("Activated"));
        // Activated carries the session path, the shortcut id, a zero timestamp and empty options;
        // before any CreateSession the session path is empty.
        signal << QVariant::fromValue(QDBusObjectPath(session())) << id << qulonglong(0) << QVariantMap();
        bus_.send(signal);
    }

    QString session() const
    {
        std::lock_guard lock(mutex_);
        return session_;
    }
    QStringList triggers() const
    {
        std::lock_guard lock(mutex_);
        return triggers_;
    }
    void refuseBinding(bool refuse)
    {
        std::lock_guard lock(mutex_);
        refuseBinding_ = refuse;
    }

private:
    QDBusConnection bus_;
    QThread thread_;
    // Mutable so the const getters can lock it.
    mutable std::mutex mutex_;
    QString session_;
    QStringList triggers_;
    QVariantMap settings_;
    bool refuseBinding_ = false;
};

TEST(PortalShortcutService, BindsTheShortcutWithTheDesktopAndFiresOnItsActivation)
{
    // Before the fake portal registers, no GlobalShortcuts portal is on the bus.
    EXPECT_FALSE(PortalShortcutService::available()) << "a portal without global shortcuts";
    FakePortal portal;
    ASSERT_TRUE(PortalShortcutService::available());
    std::string stored;
    // The second argument receives the key the service asks to keep.
    PortalShortcutService shortcut(std::string("K"), [&](const std::string& key) { stored = key; });
    int fired = 0;
    shortcut.setOnTrigger([&] { ++fired; });

    // With no key given, the key passed at construction, K, is bound; the status changes only once
    // the Response arrives, hence the wait.
    EXPECT_TRUE(shortcut.registerKey(std::nullopt));
    ASSERT_TRUE(processUntil([&] { return shortcut.status() == texts::shortcutRegistered("K"); })) << shortcut.status();
    // The preferred trigger reaches the portal as CTRL+ALT+K under the id open-palette.
    EXPECT_EQ(portal.triggers(), QStringList{QStringLiteral("open-palette CTRL+ALT+K")});

    portal.activate(QStringLiteral("open-palette"));
    EXPECT_TRUE(processUntil([&] { return fired == 1; }));
    // An id the service did not bind must not fire.
    portal.activate(QStringLiteral("another"));
    test::processFor(200);
    EXPECT_EQ(fired, 1) << "another shortcut's activation";

    // A binding the desktop refuses keeps the previous key.
    portal.refuseBinding(true);
    // registerKey returns true because the request was sent; the refusal shows only in the later
    // status, with the portal's response code 1.
    EXPECT_TRUE(shortcut.registerKey(std::string("X")));
    ASSERT_TRUE(processUntil([&] { return shortcut.status() == texts::shortcutUnavailable("X", 1); }))
        << shortcut.status();
    EXPECT_EQ(shortcut.key(), "K");
    portal.refuseBinding(false);
    EXPECT_TRUE(shortcut.registerKey(std::string("X")));
    ASSERT_TRUE(processUntil([&] { return shortcut.status() == texts::shortcutRegistered("X"); }));
    EXPECT_EQ(shortcut.key(), "X");
    // Only the accepted key is handed to the store callback.
    EXPECT_EQ(stored, "X");
}

TEST(DesktopSettings, ReadsThePortalAndFollowsItsChanges)
{
    FakePortal portal;
    // Set before DesktopSettings exists and not announced, so only its initial Read can see it.
    portal.setSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), false, false);
    DesktopSettings settings;
    // enable-animations false reads as reduceMotion true.
    EXPECT_TRUE(processUntil([&] { return settings.reduceMotion(); })) << "the value read at start";
    EXPECT_FALSE(settings.reduceTransparency());
    portal.setSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), true, true);
    EXPECT_TRUE(processUntil([&] { return !settings.reduceMotion(); })) << "the announced change";
    // An appearance contrast of 1 turns reduceTransparency on.
    portal.setSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"), 1u, true);
    EXPECT_TRUE(processUntil([&] { return settings.reduceTransparency(); }));
}

} // namespace
} // namespace sorvane
