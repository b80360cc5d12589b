#pragma once

#include "core/base/placed_file.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane {

// The desktop's file manager, default applications, clipboard and accessibility settings.
class WorkspaceService {
public:
    virtual ~WorkspaceService() = default;
    // Selects the files in the file manager (also when the list is empty).
    virtual void reveal(const std::vector<std::filesystem::path>& files) = 0;
    // Opens a file with its default application.
    virtual void open(const std::filesystem::path& file) = 0;
    // Replaces the clipboard's content with plain text.
    virtual void setClipboardText(const std::string& text) = 0;
    // Moves placed files to the desktop's trash, each only while it is as it was placed.
    struct TrashOutcome {
        std::size_t moved = 0;
        std::vector<std::filesystem::path> changed; // left in place: changed since they were placed
        std::vector<std::filesystem::path> failed;  // could not be moved
    };
    virtual TrashOutcome moveToTrash(const std::vector<PlacedFile>& files) = 0;
    // The desktop's reduce-motion setting.
    virtual bool reduceMotion() const = 0;
};

} // namespace sorvane
