#pragma once

#include <QWidget>

#include <filesystem>
#include <functional>
#include <vector>

namespace sorvane {

// Accepts local files dragged onto the palette and hands their paths on; other URLs are refused.
class FileDropView : public QWidget {
public:
    explicit FileDropView(QWidget* parent = nullptr);
    std::function<void(std::vector<std::filesystem::path>)> onFiles;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace sorvane
