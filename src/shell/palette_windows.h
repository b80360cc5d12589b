#pragma once

#include <QWidget>

#include <filesystem>
#include <functional>
#include <vector>

namespace sorvane {

// Accepts files dragged onto the palette and hands their local paths on.
class FileDropView : public QWidget {
public:
    explicit FileDropView(QWidget* parent = nullptr);
    std::function<void(std::vector<std::filesystem::path>)> onFiles;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The borderless floating palette window. Escape and losing the focus ask to dismiss it.
class PalettePanel : public QWidget {
public:
    PalettePanel();
    std::function<void()> onDismiss;
    std::function<void()> onDeactivated;
    // False while the wheel is shown.
    bool roundedBackdrop = true;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

// The ordinary titled window that shows the settings stage.
class SettingsWindow : public QWidget {
public:
    SettingsWindow();
    std::function<void()> onDismiss;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace sorvane
