#pragma once

#include "core/bridge/notification_service.h"

#include <QObject>
#include <QString>

#include <map>

namespace sorvane {

// Desktop notifications through the notification server on the session bus
// (org.freedesktop.Notifications): each notification is sent with its buttons, and the server's
// ActionInvoked signal runs the handler of the notification it names. Texts are escaped where the
// server reads markup in the body. Without a server nothing is shown.
class DesktopNotifier : public QObject, public NotificationService {
    Q_OBJECT

public:
    explicit DesktopNotifier(QObject* parent = nullptr);
    ~DesktopNotifier() override;

    void notify(Notification notification, ActionHandler onAction) override;

private Q_SLOTS:
    void actionInvoked(uint id, const QString& key);
    void notificationClosed(uint id, uint reason);

private:
    void send(const Notification& notification, bool markup, ActionHandler onAction);

    // The handlers of the notifications still on screen, by the server's id.
    std::map<uint, ActionHandler> handlers_;
};

} // namespace sorvane
