/*
 * Keeps the desktop's reduced-motion and reduced-transparency preferences ready for synchronous
 * lookup. The constructor subscribes to the settings portal's SettingChanged signal and sends one
 * asynchronous Read per setting. Both paths end in setPortalValue, which stores the unwrapped
 * value in portal_ under its namespace and key. reduceMotion and reduceTransparency only read that
 * cache, plus a kdeglobals file for KDE's animation factor, so they make no bus call.
 */
#include "shell/desktop/desktop_settings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QSettings>
#include <QStandardPaths>

namespace sorvane {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The settings read from the portal: GNOME's animations, the portal's own contrast and GNOME's
// high-contrast switch.
const std::pair<QString, QString> animations{QStringLiteral("org.gnome.desktop.interface"),
                                             QStringLiteral("enable-animations")};
const std::pair<QString, QString> contrast{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast")};
const std::pair<QString, QString> highContrast{QStringLiteral("org.gnome.desktop.a11y.interface"),
                                               QStringLiteral("high-contrast")};

// The portal's Read wraps the value in one variant more than ReadOne does.
QVariant unwrap(QVariant value)
{
    // Peels nested variants until a plain value remains; for example, a wrapped value of
    // v(v(false)) and one of v(false) both end as false.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

QString kdeglobals()
{
    return QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals"));
}

} // namespace

bool kdeAnimationsOff(const QString& kdeglobalsPath)
{
    if (kdeglobalsPath.isEmpty())
        return false;
    QSettings file(kdeglobalsPath, QSettings::IniFormat);
    // In INI form this key names the group KDE and the entry AnimationDurationFactor.
    QVariant factor = file.value(QStringLiteral("KDE/AnimationDurationFactor"));
    bool ok = false;
    double value = factor.toDouble(&ok);
    // Only a number counts: "0" gives true, while "0.5" or a missing or non-numeric entry gives
    // false.
    return ok && value <= 0.0;
}

DesktopSettings::DesktopSettings(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, portal_ stays empty: only kdeglobals can then report reduced motion,
    // and reduced transparency stays false.
    if (!bus.isConnected())
        return;
    // The whole message, read here: a slot with the signal's own argument types is not matched.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QDBusMessage)));
    for (const auto& [nameSpace, key] : {animations, contrast, highContrast})
        read(nameSpace, key);
}

void DesktopSettings::read(const QString& nameSpace, const QString& key)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << nameSpace << key;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    // The watcher is a child of this object and the connection uses this as its context, so a
    // reply arriving after destruction runs nothing.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, nameSpace, key] {
        QDBusPendingReply<QDBusVariant> reply = *watcher;
        // A failed read leaves the entry absent rather than false, so reduceMotion falls back to
        // KDE's setting.
        if (!reply.isError())
            setPortalValue(nameSpace, key, reply.value().variant());
        watcher->deleteLater();
    });
}

void DesktopSettings::settingChanged(const QDBusMessage& message)
{
    // SettingChanged(s namespace, s key, v value)
    const QVariantList arguments = message.arguments();
    // A message with any other argument count is ignored and leaves the cache unchanged.
    if (arguments.size() == 3)
        setPortalValue(arguments.at(0).toString(), arguments.at(1).toString(), arguments.at(2));
}

void DesktopSettings::setPortalValue(const QString& nameSpace, const QString& key, const QVariant& value)
{
    portal_[{nameSpace, key}] = unwrap(value);
}

QVariant DesktopSettings::portalValue(const QString& nameSpace, const QString& key) const
{
    auto found = portal_.find({nameSpace, key});
    return found == portal_.end() ? QVariant() : found->second;
}

bool DesktopSettings::reduceMotion() const
{
    QVariant enabled = portalValue(animations.first, animations.second);
    // An absent value falls through to KDE's setting, and so does a value saying animations are
    // enabled, so either desktop turning animations off is enough.
    if (enabled.isValid() && !enabled.toBool())
        return true;
    return kdeAnimationsOff(kdeglobals());
}

bool DesktopSettings::reduceTransparency() const
{
    QVariant level = portalValue(contrast.first, contrast.second);
    // Only a contrast of 1 counts here. Any other value, or none, defers to GNOME's high-contrast
    // switch, whose absence reads as false.
    if (level.isValid() && level.toUInt() == 1)
        return true;
    return portalValue(highContrast.first, highContrast.second).toBool();
}

} // namespace sorvane
