#pragma once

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
    // The desktop's reduce-motion setting.
    virtual bool reduceMotion() const = 0;
};

} // namespace sorvane
