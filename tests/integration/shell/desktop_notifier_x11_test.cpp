#include "shell/desktop/desktop_notifier.h"

#include "x11_session.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace sorvane {
namespace {

using test::processFor;
using test::processUntil;

// A notification server as desktops run it, on the private session bus of the test's session:
// org.freedesktop.Notifications, recording what it is asked to show. Its buttons are "clicked"
// by the test, which emits the server's ActionInvoked signal as a server does on a click.
class ServerObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        QString app;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    std::vector<Shown> shown;

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        shown.push_back({app, icon, summary, body, actions, hints, timeout});
        return 40 + static_cast<uint>(shown.size()); // ids of the server's own choosing
    }
    void CloseNotification(uint) {}
};

class NotificationServer {
public:
    NotificationServer() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("server")))
    {
        if (!bus_.registerService(QStringLiteral("org.freedesktop.Notifications")) ||
            !bus_.registerObject(path, &object_, QDBusConnection::ExportAllSlots))
            throw std::runtime_error("the notification server cannot register");
    }
    ~NotificationServer()
    {
        bus_.unregisterObject(path);
        bus_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
    }

    ServerObject& object() { return object_; }
    uint lastId() const { return 40 + static_cast<uint>(object_.shown.size()); }

    void emitSignal(const char* name, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.Notifications"),
                                                         QString::fromLatin1(name));
        signal.setArguments(arguments);
        bus_.send(signal);
    }

    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");

private:
    QDBusConnection bus_;
    ServerObject object_;
};

NotificationService::Notification finished()
{
    return {"Ready for what\u2019s next.",
            "2 files \u00B7 1 completed. Your originals are preserved.\n<draft> & notes",
            {{"reveal", "Show in Folder"}, {"open", "Open"}}};
}

TEST(DesktopNotifier, SendsSummaryBodyAndButtonsAndRunsTheChosenOneOnce)
{
    NotificationServer server;
    DesktopNotifier notifier;
    std::vector<std::string> chosen;
    notifier.notify(finished(), [&](const std::string& key) { chosen.push_back(key); });
    ASSERT_TRUE(processUntil([&] { return server.object().shown.size() == 1; })) << "nothing was shown";
    const ServerObject::Shown& shown = server.object().shown[0];
    EXPECT_EQ(shown.app, QStringLiteral("sorvane"));
    EXPECT_EQ(shown.summary, QStringLiteral("Ready for what\u2019s next."));
    // A server without body markup shows the text as it is.
    EXPECT_EQ(shown.body, QStringLiteral("2 files \u00B7 1 completed. Your originals are preserved.\n<draft> & notes"));
    EXPECT_EQ(shown.actions, (QStringList{QStringLiteral("reveal"), QStringLiteral("Show in Folder"),
                                          QStringLiteral("open"), QStringLiteral("Open")}));
    EXPECT_EQ(shown.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("sorvane"));
    EXPECT_EQ(shown.timeout, -1);
    processFor(100); // the id of the notification arrives with the server's reply

    // Another program's notification, then a click on "Open" in ours.
    server.emitSignal("ActionInvoked", {server.lastId() + 7, QStringLiteral("open")});
    server.emitSignal("ActionInvoked", {server.lastId(), QStringLiteral("open")});
    ASSERT_TRUE(processUntil([&] { return !chosen.empty(); })) << "the click did not arrive";
    EXPECT_EQ(chosen, std::vector<std::string>{"open"});
    // Answered once: a second signal for it (a server that sends one per click) does nothing.
    server.emitSignal("ActionInvoked", {server.lastId(), QStringLiteral("reveal")});
    processFor(300);
    EXPECT_EQ(chosen, std::vector<std::string>{"open"});
}

TEST(DesktopNotifier, AServerThatReadsMarkupGetsTheTextEscaped)
{
    NotificationServer server;
    server.object().capabilities << QStringLiteral("body-markup");
    DesktopNotifier notifier;
    notifier.notify(finished(), {});
    ASSERT_TRUE(processUntil([&] { return server.object().shown.size() == 1; }));
    EXPECT_EQ(server.object().shown[0].body,
              QStringLiteral("2 files \u00B7 1 completed. Your originals are preserved.\n&lt;draft&gt; &amp; notes"));
}

TEST(DesktopNotifier, AClosedNotificationsButtonsDoNothing)
{
    NotificationServer server;
    DesktopNotifier notifier;
    int chosen = 0;
    notifier.notify(finished(), [&](const std::string&) { ++chosen; });
    ASSERT_TRUE(processUntil([&] { return server.object().shown.size() == 1; }));
    processFor(100);
    server.emitSignal("NotificationClosed", {server.lastId(), 2u});
    server.emitSignal("ActionInvoked", {server.lastId(), QStringLiteral("reveal")});
    processFor(300);
    EXPECT_EQ(chosen, 0);
}

TEST(DesktopNotifier, WithoutANotificationServerNothingHappens)
{
    DesktopNotifier notifier;
    int chosen = 0;
    notifier.notify(finished(), [&](const std::string&) { ++chosen; });
    processFor(300);
    // A server that starts later does not receive what was sent before it.
    NotificationServer server;
    processFor(300);
    EXPECT_TRUE(server.object().shown.empty());
    EXPECT_EQ(chosen, 0);
}

} // namespace
} // namespace sorvane

#include "desktop_notifier_x11_test.moc"
