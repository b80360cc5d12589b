#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

#include <map>
#include <utility>

namespace sorvane {

// The desktop's display-accessibility settings: reduced motion (GNOME's enable-animations read
// through the settings portal, KDE's animation speed in kdeglobals) and reduced transparency
// (a high-contrast setting). Portal values are read once and then kept current by its
// SettingChanged signal, so that a call costs no round trip on the way to the palette.
class DesktopSettings : public QObject {
    Q_OBJECT

public:
    explicit DesktopSettings(QObject* parent = nullptr);

    bool reduceMotion() const;
    bool reduceTransparency() const;

    // The value of the portal setting, when the portal gave one.
    QVariant portalValue(const QString& nameSpace, const QString& key) const;
    // Applies a portal value (as the SettingChanged signal does).
    void setPortalValue(const QString& nameSpace, const QString& key, const QVariant& value);

private Q_SLOTS:
    void settingChanged(const QDBusMessage& message);

private:
    void read(const QString& nameSpace, const QString& key);

    std::map<std::pair<QString, QString>, QVariant> portal_;
};

// KDE's AnimationDurationFactor from a kdeglobals file: 0 means animations are off.
bool kdeAnimationsOff(const QString& kdeglobalsPath);

} // namespace sorvane
