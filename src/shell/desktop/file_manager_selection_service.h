#pragma once

#include "core/bridge/finder_selection_service.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace sorvane {

// Reads the selection of the active file manager, as far as the desktop session allows.
class FileManagerReader {
public:
    struct Window {
        std::uint64_t id = 0;
        std::optional<std::int64_t> process;
    };
    virtual ~FileManagerReader() = default;
    // The active window when it is a known file manager; nothing otherwise.
    virtual std::optional<Window> activeFileManager() = 0;
    // Its selected files; throws ConversionFailure with the user's text when nothing comes back.
    virtual std::vector<std::filesystem::path> copySelection(const Window& window) = 0;
};

// Finds the screen frame (top-left coordinates) of a selected file's icon or row in a process's
// accessibility tree, within a small time budget.
class IconLocator {
public:
    virtual ~IconLocator() = default;
    virtual std::optional<ScreenRect> locate(std::int64_t process, const std::filesystem::path& file) = 0;
};

// The file manager in the place of Finder. Files handed over by the file manager's "Open with
// sorvane" action (`sorvane select`) are used by the next resolution; otherwise, when a known
// file manager is the active window, its selection is read and, for one file, its icon located.
class FileManagerSelectionService : public FinderSelectionService {
public:
    // Either part may be null where the session has none.
    FileManagerSelectionService(std::unique_ptr<FileManagerReader> reader, std::unique_ptr<IconLocator> locator);
    ~FileManagerSelectionService() override;

    void handOver(std::vector<std::filesystem::path> files) { handedOver_ = std::move(files); }
    std::vector<std::filesystem::path> resolve() override;
    std::optional<ScreenRect> selectedFileFrame() const override { return frame_; }

private:
    std::unique_ptr<FileManagerReader> reader_;
    std::unique_ptr<IconLocator> locator_;
    std::vector<std::filesystem::path> handedOver_;
    std::optional<ScreenRect> frame_;
};

} // namespace sorvane
