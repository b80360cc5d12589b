#pragma once

#include "core/bridge/shortcut_service.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sorvane {

// The global shortcut on Wayland through the desktop portal's GlobalShortcuts interface (KDE
// Plasma offers it): one session, one shortcut "open-palette" with Ctrl+Alt+letter as the
// preferred trigger; the desktop may ask the user to approve it and lets them change it. The
// portal answers later, so the status follows its responses.
class PortalShortcutService : public QObject, public ShortcutService {
    Q_OBJECT

public:
    // True when the session's portal offers global shortcuts.
    static bool available();

    PortalShortcutService(std::optional<std::string> storedKey, std::function<void(const std::string&)> store);
    ~PortalShortcutService() override;

    bool registerKey(const std::optional<std::string>& key) override;
    std::string key() const override { return key_; }
    std::string status() const override { return status_; }
    void setOnTrigger(std::function<void()> hook) override { onTrigger_ = std::move(hook); }

private Q_SLOTS:
    void sessionCreated(uint response, const QVariantMap& results);
    void shortcutsBound(uint response, const QVariantMap& results);
    void activated(const QDBusMessage& message);

private:
    // Calls a portal method that answers through a Request object's Response signal.
    bool request(const QString& method, QVariantList arguments, QVariantMap options, const char* slot);
    void bind();

    std::function<void(const std::string&)> store_;
    std::function<void()> onTrigger_;
    std::string key_ = "C";
    std::string pendingKey_;
    std::string status_;
    QString session_;
    int tokens_ = 0;
};

} // namespace sorvane
