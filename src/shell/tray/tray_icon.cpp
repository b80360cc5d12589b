/*
 * Builds the tray icon and its menu, wires both to the open and quit callbacks, then shows the
 * icon.
 */
#include "shell/tray/tray_icon.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

namespace sorvane {

TrayIcon::TrayIcon(std::function<void()> open, std::function<void()> quit, QObject* parent)
    : QObject(parent), open_(std::move(open)), quit_(std::move(quit))
{
    // Falls back from the themed "sorvane" icon to "document-export", and then to a standard style
    // icon when the theme has neither.
    icon_.setIcon(
        QIcon::fromTheme(QStringLiteral("sorvane"),
                         QIcon::fromTheme(QStringLiteral("document-export"),
                                          QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView))));
    icon_.setToolTip(QStringLiteral("sorvane \u2014 Every file, one gesture"));
    // Each action is connected with this object as context, so the connection drops when the
    // object is destroyed.
    menu_.addAction(QStringLiteral("Open sorvane"), this, [this] { open_(); });
    menu_.addSeparator();
    menu_.addAction(QStringLiteral("Quit sorvane"), this, [this] { quit_(); });
    icon_.setContextMenu(&menu_);
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // The context menu opens by itself; only the primary click opens the palette.
        if (reason == QSystemTrayIcon::Trigger)
            open_();
    });
    icon_.show();
}

} // namespace sorvane
