#include "shell/desktop/qt_workspace_service.h"

#include "shell/desktop/trash_can.h"

#include "core/base/conversion_failure.h"
#include "shell/desktop/shell_texts.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>

#include <cctype>

namespace sorvane {

namespace {

// The file's URL made from its bytes: a name that is not UTF-8 keeps its bytes as escapes.
QUrl fileUrl(const std::filesystem::path& file)
{
    QByteArray encoded("file://");
    for (char c : file.string()) {
        auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
            encoded += c;
        else
            encoded += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
    }
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

// The program name of the process that owns a session-bus name ("" when unknown).
QString ownerProgram(const QString& service)
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return {};
    QDBusReply<uint> pid = bus->servicePid(service);
    if (!pid.isValid())
        return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid.value()));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

} // namespace

std::vector<std::filesystem::path> QtWorkspaceService::itemsToShow(const std::vector<std::filesystem::path>& files,
                                                                   const std::string& fileManager)
{
    // Thunar opens a window for every item it is asked to show: one window, with the first
    // result selected, shows where the results are without covering the screen.
    if (files.size() > 1 && (fileManager == "thunar" || fileManager == "Thunar"))
        return {files.front()};
    return files;
}

void QtWorkspaceService::reveal(const std::vector<std::filesystem::path>& files)
{
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    // Fully escaped URIs: a space or an accented letter written as it is is not a valid URI.
    QStringList uris;
    for (const auto& file : itemsToShow(files, ownerProgram(service).toStdString()))
        uris << QString::fromLatin1(fileUrl(file).toEncoded());
    QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"),
                           QStringLiteral("/org/freedesktop/FileManager1"),
                           QStringLiteral("org.freedesktop.FileManager1"), QDBusConnection::sessionBus());
    if (manager.isValid()) {
        QDBusMessage reply = manager.call(QStringLiteral("ShowItems"), uris, QString());
        if (reply.type() != QDBusMessage::ErrorMessage)
            return;
    }
    // No file manager service: open the folder of the first file instead.
    if (!files.empty())
        QDesktopServices::openUrl(fileUrl(files.front().parent_path()));
}

void QtWorkspaceService::open(const std::filesystem::path& file)
{
    if (!QDesktopServices::openUrl(fileUrl(file)))
        throw ConversionFailure::message(texts::noApplicationToOpen(file.filename().string()));
}

void QtWorkspaceService::setClipboardText(const std::string& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

WorkspaceService::TrashOutcome QtWorkspaceService::moveToTrash(const std::vector<PlacedFile>& files)
{
    TrashCan::Outcome moved = TrashCan::forUser().moveUnchanged(files);
    return {moved.trashed.size(), std::move(moved.changed), std::move(moved.failed)};
}

} // namespace sorvane
