#include "shell/desktop/file_manager_selection_service.h"

#include "shell/windows/native_policies.h"

namespace sorvane {

FileManagerSelectionService::FileManagerSelectionService(std::unique_ptr<FileManagerReader> reader,
                                                         std::unique_ptr<IconLocator> locator,
                                                         std::function<double()> primaryTop)
    : reader_(std::move(reader)), locator_(std::move(locator)), primaryTop_(std::move(primaryTop))
{
}

FileManagerSelectionService::~FileManagerSelectionService() = default;

std::vector<std::filesystem::path> FileManagerSelectionService::resolve()
{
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
        if (auto found = locator_->locate(*window->process, files.front()))
            frame_ = NativePolicies::appKitFrame(*found, primaryTop_ ? primaryTop_() : 0);
    }
    return files;
}

} // namespace sorvane
