#pragma once

#include "shell/desktop/file_manager_selection_service.h"
#include "shell/windows/window_system.h"

#include <chrono>
#include <functional>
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
        // How long a late answer is still taken back after the reader gave up.
        std::chrono::milliseconds lateAnswer{10000};
        // Without an answer by then, the file manager's selection is counted: none selected is
        // an empty selection at once.
        std::chrono::milliseconds askCount{150};
    };
    // Counts a process's selected files another way (accessibility), when the session allows.
    using SelectionCount = std::function<std::optional<int>(std::int64_t process)>;

    X11FileManagerReader(std::shared_ptr<const WindowSystem> windows, std::unique_ptr<X11Clipboard> clipboard,
                         Budgets budgets);
    X11FileManagerReader(std::shared_ptr<const WindowSystem> windows, std::unique_ptr<X11Clipboard> clipboard);
    ~X11FileManagerReader() override;

    std::optional<Window> activeFileManager() override;
    std::vector<std::filesystem::path> copySelection(const Window& window) override;
    void setSelectionCount(SelectionCount count) { count_ = std::move(count); }

private:
    bool waitForKeysReleased();
    void sendCopyKey();

    std::shared_ptr<const WindowSystem> windows_;
    std::unique_ptr<X11Clipboard> clipboard_;
    Budgets budgets_;
    SelectionCount count_;
};

} // namespace sorvane
