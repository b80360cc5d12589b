#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace sorvane {

// Modeless file and folder choosers; the completion runs on the main thread when the chooser
// closes, with no value when the user cancelled.
class FileChooserService {
public:
    using FilesCompletion = std::function<void(std::optional<std::vector<std::filesystem::path>>)>;
    using FolderCompletion = std::function<void(std::optional<std::filesystem::path>)>;

    virtual ~FileChooserService() = default;
    // Several files, no folders, any type.
    virtual void chooseFiles(FilesCompletion completion) = 0;
    // One folder; the chooser may create folders.
    virtual void chooseFolder(FolderCompletion completion) = 0;
};

} // namespace sorvane
