/*
 * Shows desktop notifications through the freedesktop notification server on the session bus and
 * sends button clicks back to their callers. notify first asks the server for its capabilities
 * without waiting, and the reply leads to send, which builds the Notify call. Only when the server
 * answers with an id, and the notification had buttons and a handler, is the handler stored in
 * handlers_ under that id. The ActionInvoked and NotificationClosed signals, subscribed in the
 * constructor, look that id up: a click runs the handler once and drops it, and a close just drops
 * it.
 */
#include "shell/desktop/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

namespace sorvane {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage call(const QString& method)
{
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // An empty service name takes the signal from whichever connection sends it, so the server's
    // unique bus name need not be known here.
    bus.connect(QString(), path, interface, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    bus.connect(QString(), path, interface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(uint, uint)));
}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::notify(Notification notification, ActionHandler onAction)
{
    // The server says whether it reads markup in the body: a file name with "<" or "&" must then
    // be escaped to show as it is. Asked each time, as the server may change during a session.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    // The QPointer lets the reply callback see whether the notifier was destroyed before the
    // server answered.
    QPointer<DesktopNotifier> self(this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [self, watcher, notification = std::move(notification), onAction = std::move(onAction)]() mutable {
                watcher->deleteLater();
                QDBusPendingReply<QStringList> capabilities = *watcher;
                if (capabilities.isError() || !self)
                    return; // no notification server
                // Markup support is decided from this reply alone: for a server listing
                // "body-markup", a body of "a<b" is sent as "a&lt;b".
                self->send(notification, capabilities.value().contains(QStringLiteral("body-markup")),
                           std::move(onAction));
            });
}

void DesktopNotifier::send(const Notification& notification, bool markup, ActionHandler onAction)
{
    QString body = QString::fromStdString(notification.body);
    if (markup)
        body = body.toHtmlEscaped();
    QStringList actions;
    // Notify expects one flat list that alternates key and label, so the pair {"open", "Open"}
    // becomes "open", "Open".
    for (const auto& [key, label] : notification.actions)
        actions << QString::fromStdString(key) << QString::fromStdString(label);
    QDBusMessage message = call(QStringLiteral("Notify"));
    // The arguments follow Notify's order: app name, a replaces-id of 0 for a new notification,
    // icon, summary, body, actions, hints, and -1 so that the server picks the timeout.
    message.setArguments({QStringLiteral("sorvane"), 0u, QStringLiteral("sorvane"),
                          QString::fromStdString(notification.summary), body, actions,
                          QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("sorvane")}}, -1});
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    QPointer<DesktopNotifier> self(this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [self, watcher, hasActions = !actions.isEmpty(), onAction = std::move(onAction)]() mutable {
                watcher->deleteLater();
                QDBusPendingReply<uint> id = *watcher;
                if (!self || id.isError() || !hasActions || !onAction)
                    return;
                self->handlers_[id.value()] = std::move(onAction);
            });
}

void DesktopNotifier::actionInvoked(uint id, const QString& key)
{
    auto found = handlers_.find(id);
    if (found == handlers_.end())
        return; // another program's notification, or one already answered
    // The handler is moved out and erased before it runs, so a repeated ActionInvoked for the same
    // id finds nothing, and a handler that calls notify again sees a consistent map.
    ActionHandler handler = std::move(found->second);
    handlers_.erase(found);
    handler(key.toStdString());
}

void DesktopNotifier::notificationClosed(uint id, uint)
{
    handlers_.erase(id);
}

} // namespace sorvane
