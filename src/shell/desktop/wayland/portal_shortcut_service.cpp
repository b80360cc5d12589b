/*
 * Registers a global shortcut through the desktop portal's GlobalShortcuts D-Bus interface and
 * follows the portal's later answers. registerKey creates one session with CreateSession, whose
 * Response reaches sessionCreated, which calls bind; bind sends BindShortcuts, and shortcutsBound
 * then commits pendingKey_ into key_, stores it through the callback and sets status_. Each
 * request first listens on the Request object path that the portal derives from the bus's unique
 * name and a counter token. Activated signals for this session and shortcut id run the trigger
 * hook.
 */
#include "shell/desktop/wayland/portal_shortcut_service.h"

#include "shell/desktop/shell_texts.h"
#include "shell/desktop/shortcut_keys.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace sorvane {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString shortcutId = QStringLiteral("open-palette");
// The portal's response code for a request the user or the desktop refused.
constexpr uint responseSuccess = 0;

// The (s a{sv}) element that BindShortcuts takes for each shortcut: the id and properties such as
// the description and the preferred trigger.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Writes the pair as one D-Bus structure; the order of id and properties must match the reading
// operator below and the a(sa{sv}) signature.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// The object path of a request made with `token`, as the portal derives it from the caller.
QString requestPath(const QString& token)
{
    // Example: the unique name ":1.42" loses its colon and becomes "1_42", giving
    // "/org/freedesktop/portal/desktop/request/1_42/sorvane3" for token "sorvane3".
    QString sender = QDBusConnection::sessionBus().baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

} // namespace

} // namespace sorvane

// Declared outside the namespace so that QVariant::fromValue and qDBusRegisterMetaType can carry
// the type.
Q_DECLARE_METATYPE(sorvane::PortalShortcut)

namespace sorvane {

bool PortalShortcutService::available()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << shortcutsInterface << QStringLiteral("version");
    // Blocks for at most one second; any reply that is not an error means the portal object
    // exposes the interface's version property.
    QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

PortalShortcutService::PortalShortcutService(std::optional<std::string> storedKey,
                                             std::function<void(const std::string&)> store)
    : store_(std::move(store)), status_(texts::shortcutNotRegistered)
{
    // The types must be registered before bind puts a list of them into a QVariant for the call.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // A stored key that fails isShortcutKey is ignored, and the header's default "C" stays.
    if (storedKey && isShortcutKey(*storedKey))
        key_ = *storedKey;
    // The whole message, read here: a slot with the signal's own argument types is not matched.
    QDBusConnection::sessionBus().connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"),
                                          this, SLOT(activated(QDBusMessage)));
}

PortalShortcutService::~PortalShortcutService() = default;

bool PortalShortcutService::request(const QString& method, QVariantList arguments, QVariantMap options,
                                    const char* slot)
{
    // Each request gets a fresh token, "sorvane1", "sorvane2" and so on, so each Response arrives
    // on its own object path.
    QString token = QStringLiteral("sorvane%1").arg(++tokens_);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Listen before asking, so that a quick response is not missed.
    bus.connect(portalService, requestPath(token), requestInterface, QStringLiteral("Response"), this, slot);
    options.insert(QStringLiteral("handle_token"), token);
    arguments << options;
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, method);
    call.setArguments(arguments);
    // True only means the portal accepted the call; its outcome comes later through the slot.
    return bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

bool PortalShortcutService::registerKey(const std::optional<std::string>& key)
{
    // With no key given, the current key_ is registered again.
    std::string k = key.value_or(key_);
    if (!isShortcutKey(k))
        return false;
    // The same key already confirmed needs no new round trip with the portal.
    if (k == key_ && status_ == texts::shortcutRegistered(k))
        return true;
    // The key waits here until the portal confirms it; key_ changes only in shortcutsBound.
    pendingKey_ = k;
    if (session_.isEmpty()) {
        QVariantMap options{{QStringLiteral("session_handle_token"), QStringLiteral("sorvane")}};
        if (!request(QStringLiteral("CreateSession"), {}, options, SLOT(sessionCreated(uint, QVariantMap)))) {
            status_ = texts::shortcutNeedsDesktopBinding;
            return false;
        }
        // True here only means the request went out; status_ shows the outcome once sessionCreated
        // and shortcutsBound have run.
        return true;
    }
    bind();
    return true;
}

void PortalShortcutService::sessionCreated(uint response, const QVariantMap& results)
{
    session_ = results.value(QStringLiteral("session_handle")).toString();
    if (response != responseSuccess || session_.isEmpty()) {
        // Example: response 1 gives the status shortcutUnavailable(pendingKey_, 1), and no
        // shortcut is bound.
        status_ = texts::shortcutUnavailable(pendingKey_, int(response));
        return;
    }
    bind();
}

void PortalShortcutService::bind()
{
    // The portal's trigger notation: modifiers and the key in upper case joined by "+".
    PortalShortcut shortcut{shortcutId,
                            {{QStringLiteral("description"), QStringLiteral("Open the sorvane palette")},
                             {QStringLiteral("preferred_trigger"),
                              QStringLiteral("CTRL+ALT+%1").arg(QString::fromStdString(pendingKey_))}}};
    // BindShortcuts takes the session handle, the list of shortcuts and a parent window
    // identifier, passed here as an empty string.
    QVariantList arguments{QVariant::fromValue(QDBusObjectPath(session_)),
                           QVariant::fromValue(QList<PortalShortcut>{shortcut}), QString()};
    if (!request(QStringLiteral("BindShortcuts"), arguments, {}, SLOT(shortcutsBound(uint, QVariantMap))))
        status_ = texts::shortcutNeedsDesktopBinding;
}

void PortalShortcutService::shortcutsBound(uint response, const QVariantMap&)
{
    if (response != responseSuccess) {
        status_ = texts::shortcutUnavailable(pendingKey_, int(response));
        return;
    }
    // The callback runs only when the confirmed key differs from the previous one, so binding the
    // same key again stores nothing.
    if (key_ != pendingKey_ && store_)
        store_(pendingKey_);
    key_ = pendingKey_;
    status_ = texts::shortcutRegistered(key_);
}

void PortalShortcutService::activated(const QDBusMessage& message)
{
    // Activated(o session_handle, s shortcut_id, t timestamp, a{sv} options)
    const QVariantList arguments = message.arguments();
    // A message with fewer than two arguments cannot name a session and a shortcut.
    if (arguments.size() < 2)
        return;
    QString session = arguments.at(0).value<QDBusObjectPath>().path();
    // The signal is matched on the portal object for every session, so only this session's handle
    // and the one shortcut id reach the hook.
    if (session == session_ && arguments.at(1).toString() == shortcutId && onTrigger_)
        onTrigger_();
}

} // namespace sorvane
