#pragma once

#include <QMenu>
#include <QSystemTrayIcon>

#include <functional>

namespace sorvane {

// The tray icon: a left click opens the palette, the context menu has "Open sorvane", a
// separator and "Quit sorvane". It is shown whether or not a tray exists yet; Qt adds it when a
// tray appears (a panel that starts after sorvane at login).
class TrayIcon : public QObject {
public:
    TrayIcon(std::function<void()> open, std::function<void()> quit, QObject* parent = nullptr);

    QSystemTrayIcon& icon() { return icon_; }
    QMenu& menu() { return menu_; }

private:
    std::function<void()> open_;
    std::function<void()> quit_;
    QMenu menu_;
    QSystemTrayIcon icon_;
};

} // namespace sorvane
