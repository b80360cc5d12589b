/*
 * Reports permission and display-setting states for a Linux desktop and opens the matching desktop
 * settings program. state() queries the accessibility bus with blocking calls. It reads the
 * IsEnabled property first, and only when that is not true does it check whether the AT-SPI
 * registry answers on the accessibility bus itself. Input monitoring comes from the injected
 * callback and the display settings from DesktopSettings. The settingsCommands table, filtered by
 * XDG_CURRENT_DESKTOP and by whether its program is found on PATH, decides both which sections
 * state() lists as openable and what open() launches.
 */
#include "shell/desktop/desktop_permission_coordinator.h"

#include "shell/desktop/desktop_settings.h"
#include "shell/desktop/shell_texts.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <sstream>

namespace sorvane {

namespace {

// How long the accessibility bus may take to answer a state query.
constexpr int busTimeoutMs = 500;

// These are the sections state() checks for a settings program. Because settingsCommands has
// entries only for "Accessibility", the other two are never listed as openable.
const char* const sections[] = {"Accessibility", "InputMonitoring", "Automation"};

// A call on the accessibility bus launcher's status properties.
QDBusMessage accessibilityStatus(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"), method);
    // Get takes (interface, property) and Set also takes the new value, so the caller's arguments
    // are appended after these two.
    call.setArguments(QVariantList{QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")} + arguments);
    // This blocking call returns an error message rather than throwing when the launcher is absent
    // or slow, and callers detect that through the reply type.
    return QDBusConnection::sessionBus().call(call, QDBus::Block, busTimeoutMs);
}

bool accessibilityBusEnabled()
{
    QDBusMessage reply = accessibilityStatus(QStringLiteral("Get"), {});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // The property arrives wrapped in a D-Bus variant, which is unwrapped before the conversion to
    // bool.
    return reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

// True when the accessibility registry answers on the accessibility bus: then applications that
// expose their trees (GTK's always do) can be searched, whatever the bus's IsEnabled says.
bool accessibilityRegistryAnswers()
{
    QDBusMessage address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, busTimeoutMs);
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty())
        return false;
    const QString name = QStringLiteral("sorvane-accessibility-status");
    bool answers = false;
    {
        // The registry lives on a separate bus whose address GetAddress returned, so a private
        // connection under a fixed name is opened just for this one query.
        QDBusConnection bus = QDBusConnection::connectToBus(address.arguments().front().toString(), name);
        if (bus.isConnected()) {
            QDBusMessage reply =
                bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                                        QStringLiteral("/org/a11y/atspi/accessible/root"),
                                                        QStringLiteral("org.a11y.atspi.Accessible"),
                                                        QStringLiteral("GetChildren")),
                         QDBus::Block, busTimeoutMs);
            answers = reply.type() == QDBusMessage::ReplyMessage;
        }
    }
    // Named connections are reused by name, so dropping it here makes the next call connect afresh
    // to whatever address the launcher reports then. The inner scope ends the local connection
    // object before this.
    QDBusConnection::disconnectFromBus(name);
    return answers;
}

std::string currentDesktop()
{
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    // An unset variable gives an empty list, which matches no desktop, so no section is openable.
    return desktop ? desktop : "";
}

bool desktopMatches(const std::string& currentDesktops, const std::string& desktop)
{
    // XDG_CURRENT_DESKTOP is a colon-separated list, such as "ubuntu:GNOME".
    std::stringstream list(currentDesktops);
    std::string item;
    // For example, "ubuntu:GNOME" is read as "ubuntu" and then "GNOME", so asking for "GNOME"
    // returns true and "KDE" returns false; only whole entries match.
    while (std::getline(list, item, ':'))
        if (item == desktop)
            return true;
    return false;
}

} // namespace

const std::vector<DesktopPermissionCoordinator::SettingsCommand>& DesktopPermissionCoordinator::settingsCommands()
{
    // Only accessibility has a desktop setting; raw input and the copy request need none.
    static const std::vector<SettingsCommand> commands{
        {"Accessibility", "GNOME", {"gnome-control-center", "universal-access"}},
        {"Accessibility", "KDE", {"systemsettings", "kcm_access"}},
        {"Accessibility", "XFCE", {"xfce4-accessibility-settings"}},
        {"Accessibility", "MATE", {"mate-at-properties"}},
    };
    return commands;
}

const DesktopPermissionCoordinator::SettingsCommand*
DesktopPermissionCoordinator::commandFor(const std::string& section, const std::string& desktops)
{
    // Table order decides ties: the first entry for the section whose desktop is in the list and
    // whose program is found wins. On "XFCE:MATE", XFCE's program is used when it is installed,
    // otherwise MATE's.
    for (const auto& command : settingsCommands())
        if (section == command.section && desktopMatches(desktops, command.desktop) &&
            !QStandardPaths::findExecutable(QString::fromStdString(command.arguments.front())).isEmpty())
            return &command;
    return nullptr;
}

DesktopPermissionCoordinator::DesktopPermissionCoordinator(const DesktopSettings& settings,
                                                           std::function<bool()> inputMonitoring)
    : settings_(settings), inputMonitoring_(std::move(inputMonitoring))
{
}

channel::Map DesktopPermissionCoordinator::state() const
{
    channel::List openable;
    for (const char* section : sections)
        if (commandFor(section, currentDesktop()))
            openable.emplace_back(std::string(section));
    // Each accessibility query waits at most busTimeoutMs, so with a silent bus this can block for
    // up to three calls, 1.5 s. A missing inputMonitoring callback reports false.
    return {
        {"accessibility", accessibilityBusEnabled() || accessibilityRegistryAnswers()},
        {"inputMonitoring", inputMonitoring_ && inputMonitoring_()},
        {"automation", std::string(texts::automation)},
        {"reduceMotion", settings_.reduceMotion()},
        {"reduceTransparency", settings_.reduceTransparency()},
        {"openableSections", std::move(openable)},
    };
}

void DesktopPermissionCoordinator::open(const std::string& section)
{
    const SettingsCommand* command = commandFor(section, currentDesktop());
    if (!command)
        return;
    QStringList arguments;
    // The first element is the program and the rest are its arguments: {"systemsettings",
    // "kcm_access"} starts systemsettings with the single argument kcm_access.
    for (std::size_t i = 1; i < command->arguments.size(); ++i)
        arguments << QString::fromStdString(command->arguments[i]);
    // Started detached, so the settings program outlives this process and its exit is not awaited.
    QProcess::startDetached(QString::fromStdString(command->arguments.front()), arguments);
}

void DesktopPermissionCoordinator::requestAccessibility()
{
    // Sets IsEnabled to true through Properties.Set, blocking for up to busTimeoutMs. The reply is
    // ignored, so a refused request shows up only in the next state().
    accessibilityStatus(QStringLiteral("Set"), {QVariant::fromValue(QDBusVariant(true))});
}

} // namespace sorvane
