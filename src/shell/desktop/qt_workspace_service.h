#pragma once

#include "core/bridge/workspace_service.h"

#include <functional>

namespace sorvane {

// The file manager (reveal through org.freedesktop.FileManager1 in one window, else the folder is
// opened), default applications, the trash, the clipboard and the desktop's reduce-motion setting.
class QtWorkspaceService : public WorkspaceService {
public:
    explicit QtWorkspaceService(std::function<bool()> reduceMotion) : reduceMotion_(std::move(reduceMotion)) {}
    void reveal(const std::vector<std::filesystem::path>& files) override;
    // Throws ConversionFailure when the desktop has no application that opens the file.
    void open(const std::filesystem::path& file) override;
    void setClipboardText(const std::string& text) override;
    // The user's trash, in the folders and info files that file managers read and restore from.
    TrashOutcome moveToTrash(const std::vector<PlacedFile>& files) override;
    bool reduceMotion() const override { return reduceMotion_ && reduceMotion_(); }

    // The items to ask a file manager (named by its program) to show for these files.
    static std::vector<std::filesystem::path> itemsToShow(const std::vector<std::filesystem::path>& files,
                                                          const std::string& fileManager);

private:
    std::function<bool()> reduceMotion_;
};

} // namespace sorvane
