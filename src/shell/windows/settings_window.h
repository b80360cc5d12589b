#pragma once

#include <QWidget>

#include <functional>

namespace sorvane {

// The ordinary titled window that shows the settings stage. Its close button and Escape only ask
// to dismiss it (the service hides it and brings the palette back); a close that the application
// itself asks for while quitting is accepted.
class SettingsWindow : public QWidget {
public:
    SettingsWindow();
    std::function<void()> onDismiss;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace sorvane
