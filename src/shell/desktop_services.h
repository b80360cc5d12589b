#pragma once

#include "core/bridge/file_chooser_service.h"
#include "core/bridge/finder_selection_service.h"
#include "core/bridge/login_service.h"
#include "core/bridge/permission_coordinator.h"
#include "core/bridge/pointer_gesture_service.h"
#include "core/bridge/workspace_service.h"

#include <filesystem>

namespace sorvane {

// The file manager (reveal through org.freedesktop.FileManager1, else the folder is opened),
// default applications and the clipboard.
class QtWorkspaceService : public WorkspaceService {
public:
    void reveal(const std::vector<std::filesystem::path>& files) override;
    void open(const std::filesystem::path& file) override;
    void setClipboardText(const std::string& text) override;
    bool reduceMotion() const override;
};

// Modeless Qt file and folder choosers.
class QtFileChooserService : public FileChooserService {
public:
    void chooseFiles(FilesCompletion completion) override;
    void chooseFolder(FolderCompletion completion) override;
};

// Launch at login through an XDG autostart entry.
class XdgLoginService : public LoginService {
public:
    // The entry's folder; tests point it elsewhere.
    explicit XdgLoginService(std::filesystem::path autostartFolder, std::filesystem::path executable);
    static std::filesystem::path defaultFolder();
    void setEnabled(bool enabled) override;
    Status status() const override;

private:
    std::filesystem::path entry_;
    std::filesystem::path executable_;
};

// Permission states as this desktop has them.
class DesktopPermissionCoordinator : public PermissionCoordinator {
public:
    channel::Map state() const override;
    void open(const std::string& section) override;
    void requestAccessibility() override;
};

// The optional pointer gesture: listening to raw pointer events is not available in this build,
// so enabling it reports that and leaves it off.
class UnavailablePointerGesture : public PointerGestureService {
public:
    bool setEnabled(bool enabled) override;
    bool enabled() const override { return false; }
    std::string status() const override { return status_; }
    void setOnTrigger(std::function<void()> hook) override { onTrigger_ = std::move(hook); }

private:
    std::string status_ = "Off · keyboard shortcut recommended";
    std::function<void()> onTrigger_;
};

// The files handed over by the file manager's "Open with sorvane" action (`sorvane select`);
// consumed by the next resolution.
class FileManagerSelectionService : public FinderSelectionService {
public:
    void setPending(std::vector<std::filesystem::path> files) { pending_ = std::move(files); }
    std::vector<std::filesystem::path> resolve() override;
    std::optional<ScreenRect> selectedFileFrame() const override { return std::nullopt; }

private:
    std::vector<std::filesystem::path> pending_;
};

} // namespace sorvane
