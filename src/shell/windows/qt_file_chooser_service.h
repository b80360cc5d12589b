#pragma once

#include "core/bridge/file_chooser_service.h"

#include <QWidget>

#include <functional>
#include <optional>

class QFileDialog;

namespace sorvane {

// Modeless Qt file and folder choosers, transient for the palette (so that the window manager
// keeps them above it) and opened in the folder of the current selection when there is one.
class QtFileChooserService : public FileChooserService {
public:
    struct Placement {
        // The window the chooser belongs to; none for a free-standing chooser.
        std::function<QWidget*()> parent;
        // The folder to start in; none for the chooser's own choice.
        std::function<std::optional<std::filesystem::path>()> startFolder;
    };

    QtFileChooserService() = default;
    explicit QtFileChooserService(Placement placement) : placement_(std::move(placement)) {}
    void setPlacement(Placement placement) { placement_ = std::move(placement); }

    void chooseFiles(FilesCompletion completion) override;
    void chooseFolder(FolderCompletion completion) override;

private:
    QFileDialog* makeDialog(const QString& title) const;

    Placement placement_;
};

} // namespace sorvane
