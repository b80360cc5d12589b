#pragma once

#include "shell/file_manager_selection_service.h"
#include "shell/window_system.h"

#include <chrono>
#include <memory>

namespace sorvane {

class X11Clipboard;

// Asks the active file manager for its selection by the copy request: the clipboard is saved,
// the shortcut's keys are waited for until released, Ctrl+C is sent to the file manager through
// XTest, its text/uri-list (or x-special/gnome-copied-files) is read within a short budget, and
// the clipboard is given back exactly as it was.
class X11FileManagerReader : public FileManagerReader {
public:
    struct Budgets {
        std::chrono::milliseconds save{800};
        std::chrono::milliseconds keysReleased{1500};
        std::chrono::milliseconds answer{1000};
    };

    X11FileManagerReader(std::shared_ptr<const WindowSystem> windows, std::unique_ptr<X11Clipboard> clipboard,
                         Budgets budgets);
    X11FileManagerReader(std::shared_ptr<const WindowSystem> windows, std::unique_ptr<X11Clipboard> clipboard);
    ~X11FileManagerReader() override;

    std::optional<Window> activeFileManager() override;
    std::vector<std::filesystem::path> copySelection(const Window& window) override;

private:
    bool waitForKeysReleased();
    void sendCopyKey();

    std::shared_ptr<const WindowSystem> windows_;
    std::unique_ptr<X11Clipboard> clipboard_;
    Budgets budgets_;
};

} // namespace sorvane
