/*
 * Picks the files to convert: files given through handOver win and are used only once. Otherwise
 * the active file manager's selection is read, and for a single file its screen frame is looked
 * up.
 */
#include "shell/desktop/file_manager_selection_service.h"

#include <utility>

namespace sorvane {

FileManagerSelectionService::FileManagerSelectionService(std::unique_ptr<FileManagerReader> reader,
                                                         std::unique_ptr<IconLocator> locator)
    : reader_(std::move(reader)), locator_(std::move(locator))
{
}

FileManagerSelectionService::~FileManagerSelectionService() = default;

std::vector<std::filesystem::path> FileManagerSelectionService::resolve()
{
    // Cleared first, so selectedFileFrame never reports a frame left from an earlier resolution,
    // even when handed-over files are used or reading throws.
    frame_.reset();
    if (!handedOver_.empty())
        return std::exchange(handedOver_, {});
    if (!reader_)
        return {};
    auto window = reader_->activeFileManager();
    if (!window)
        return {};
    auto files = reader_->copySelection(*window);
    if (files.size() == 1 && locator_ && window->process) {
        frame_ = locator_->locate(*window->process, files.front());
    }
    return files;
}

} // namespace sorvane
