/*
 * Provides Qt and D-Bus versions of the desktop services the core asks for: revealing and opening
 * files, the clipboard, file and folder choosers, the login entry, permission state, the pointer
 * gesture and the file manager's pending selection. The choosers return at once and report later
 * through their completion from the event loop. The workspace service and the permission
 * coordinator ask the session bus afresh on each call.
 */
#include "shell/desktop_services.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace sorvane {

void QtWorkspaceService::reveal(const std::vector<std::filesystem::path>& files)
{
    QStringList uris;
    for (const auto& file : files)
        uris << QUrl::fromLocalFile(QString::fromStdString(file.string())).toString();
    QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                           QStringLiteral("org.freedesktop.FileManager1"), QDBusConnection::sessionBus());
    if (manager.isValid()) {
        // The empty second argument is the startup id. An error reply falls through to opening the
        // folder below.
        QDBusMessage reply = manager.call(QStringLiteral("ShowItems"), uris, QString());
        if (reply.type() != QDBusMessage::ErrorMessage)
            return;
    }
    // No file manager service: open the folder of the first file instead.
    if (!files.empty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(files.front().parent_path().string())));
}

void QtWorkspaceService::open(const std::filesystem::path& file)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

void QtWorkspaceService::setClipboardText(const std::string& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

bool QtWorkspaceService::reduceMotion() const
{
    // GNOME and KDE expose "reduce animations" only through their own settings stores; the
    // toolkit's default is full motion.
    return false;
}

void QtFileChooserService::chooseFiles(FilesCompletion completion)
{
    // The dialog has no parent and deletes itself on close, so it outlives this call. The lambda
    // keeps its own copy of completion.
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Choose files"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    // The dialog is the connection's context, so the connection ends with it. Any result but
    // Accepted gives nullopt; an accepted dialog gives every selected path.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion](int result) {
        if (result != QDialog::Accepted) {
            completion(std::nullopt);
            return;
        }
        std::vector<std::filesystem::path> files;
        for (const QString& file : dialog->selectedFiles())
            files.emplace_back(file.toStdString());
        completion(std::move(files));
    });
    // open() returns at once, and the result arrives only through finished.
    dialog->open();
}

void QtFileChooserService::chooseFolder(FolderCompletion completion)
{
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Choose a folder"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion](int result) {
        // An accepted dialog with nothing chosen also gives nullopt, and only the first chosen
        // path is used.
        QStringList chosen = dialog->selectedFiles();
        if (result != QDialog::Accepted || chosen.isEmpty()) {
            completion(std::nullopt);
            return;
        }
        completion(std::filesystem::path(chosen.front().toStdString()));
    });
    dialog->open();
}

XdgLoginService::XdgLoginService(std::filesystem::path autostartFolder, std::filesystem::path executable)
    : entry_(std::move(autostartFolder) / "sorvane.desktop"), executable_(std::move(executable))
{
}

std::filesystem::path XdgLoginService::defaultFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/')
        return std::filesystem::path(config) / "autostart";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / ".config" / "autostart";
}

void XdgLoginService::setEnabled(bool enabled)
{
    // Disabling removes the entry; an entry that is already absent is not an error.
    if (!enabled) {
        std::error_code ec;
        std::filesystem::remove(entry_, ec);
        if (ec)
            throw std::system_error(ec);
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(entry_.parent_path(), ec);
    if (ec)
        throw std::system_error(ec);
    // trunc replaces any earlier entry. If errno is 0 after a failed open, EIO is thrown.
    std::ofstream out(entry_, std::ios::trunc);
    if (!out)
        throw std::system_error(errno ? errno : EIO, std::generic_category());
    // Exec field: the path is quoted so that spaces survive; quotes and backslashes are escaped.
    std::string exec;
    // Each of the four characters gets a backslash before it, and the whole path is then quoted.
    // For example, /opt/a"b becomes Exec="/opt/a\"b".
    for (char c : executable_.string()) {
        if (c == '"' || c == '\\' || c == '`' || c == '$')
            exec += '\\';
        exec += c;
    }
    out << "[Desktop Entry]\nType=Application\nName=sorvane\nExec=\"" << exec
        << "\"\nX-GNOME-Autostart-enabled=true\nNoDisplay=true\n";
    // close flushes the stream, so checking the stream afterwards also catches a write that failed
    // late.
    out.close();
    if (!out)
        throw std::system_error(EIO, std::generic_category());
}

LoginService::Status XdgLoginService::status() const
{
    std::error_code ec;
    // Here the status depends only on whether the file exists, and its content is not read. An
    // error from exists counts as not registered.
    return std::filesystem::exists(entry_, ec) ? Status::enabled : Status::notRegistered;
}

namespace {

bool accessibilityBusEnabled()
{
    // Reads org.a11y.Status IsEnabled through the Properties interface. A missing service or a
    // failed call reads as false.
    QDBusInterface status(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                          QStringLiteral("org.freedesktop.DBus.Properties"), QDBusConnection::sessionBus());
    if (!status.isValid())
        return false;
    QDBusReply<QVariant> reply = status.call(QStringLiteral("Get"), QStringLiteral("org.a11y.Status"),
                                             QStringLiteral("IsEnabled"));
    return reply.isValid() && reply.value().toBool();
}

} // namespace

channel::Map DesktopPermissionCoordinator::state() const
{
    // Only accessibility is asked of the bus; the other entries are fixed values.
    return {
        {"accessibility", accessibilityBusEnabled()},
        {"inputMonitoring", false},
        {"automation", "Requested only when resolving a Finder selection; use Choose Files or drop without it."},
        {"reduceMotion", false},
        {"reduceTransparency", false},
    };
}

void DesktopPermissionCoordinator::open(const std::string&)
{
    // Linux desktops have no privacy panes for these permissions; nothing to open.
}

void DesktopPermissionCoordinator::requestAccessibility()
{
    QDBusInterface status(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                          QStringLiteral("org.freedesktop.DBus.Properties"), QDBusConnection::sessionBus());
    // Properties.Set takes a variant, hence QDBusVariant. The reply is not checked, so state() has
    // to be asked again to learn the outcome.
    if (status.isValid())
        status.call(QStringLiteral("Set"), QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
                    QVariant::fromValue(QDBusVariant(true)));
}

bool UnavailablePointerGesture::setEnabled(bool on)
{
    // Turning off always succeeds. Turning on returns false and leaves a status saying why, while
    // enabled() stays false.
    if (!on) {
        status_ = "Off · keyboard shortcut recommended";
        return true;
    }
    status_ = "Event monitoring unavailable. Use the shortcut or menu bar.";
    return false;
}

std::vector<std::filesystem::path> FileManagerSelectionService::resolve()
{
    // exchange hands over the pending list and empties it, so each handover is resolved once and a
    // second call returns nothing.
    return std::exchange(pending_, {});
}

} // namespace sorvane
