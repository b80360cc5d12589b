#include "shell/windows/settings_window.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace sorvane {

SettingsWindow::SettingsWindow() : QWidget(nullptr, Qt::Window)
{
    setWindowTitle(QStringLiteral("sorvane Settings"));
    resize(460, 720);
}

void SettingsWindow::closeEvent(QCloseEvent* event)
{
    // The window manager's close button arrives as a spontaneous event; the application's own
    // close of every window when it quits does not, and must not be refused.
    if (!event->spontaneous()) {
        event->accept();
        return;
    }
    event->ignore();
    if (onDismiss)
        onDismiss();
}

void SettingsWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && onDismiss) {
        onDismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace sorvane
