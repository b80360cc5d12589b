/*
 * Lets the shell reveal, open and copy through the desktop. Files are shown in the file manager
 * over the session D-Bus FileManager1 interface and opened with QDesktopServices. Text goes on the
 * system clipboard. Paths are turned into file URLs byte by byte, so any file name can be passed.
 */
#include "shell/qt_workspace_service.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDesktopServices>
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
        // Every byte other than a letter, digit or one of / - . _ ~ becomes %XX in upper-case hex.
        // For example, a space becomes %20 and byte 0xE9 becomes %E9.
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
            encoded += c;
        else
            encoded += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
    }
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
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
        // ShowItems takes the URI list and a startup id. Only a reply of error type falls through
        // to the fallback below.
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
