#include "shell/qt_workspace_service.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace sorvane {

namespace {

QUrl fileUrl(const std::filesystem::path& file)
{
    return QUrl::fromLocalFile(QString::fromStdString(file.string()));
}

} // namespace

void QtWorkspaceService::reveal(const std::vector<std::filesystem::path>& files)
{
    QStringList uris;
    for (const auto& file : files)
        uris << fileUrl(file).toString();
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
    QDesktopServices::openUrl(fileUrl(file));
}

void QtWorkspaceService::setClipboardText(const std::string& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

} // namespace sorvane
