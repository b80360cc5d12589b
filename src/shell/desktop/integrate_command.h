#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace sorvane {

// The user's folders that `sorvane integrate` writes into.
struct IntegrationFolders {
    std::filesystem::path dataHome;   // $XDG_DATA_HOME, ~/.local/share
    std::filesystem::path configHome; // $XDG_CONFIG_HOME, ~/.config
    // $XDG_CONFIG_DIRS (/etc/xdg), where the system's default Thunar actions live.
    std::vector<std::filesystem::path> configDirs;
    static IntegrationFolders fromEnvironment();
};

// One file `sorvane integrate` installs whole: the desktop entry, the icon and the "Open with
// sorvane" actions of Nautilus, Caja, Nemo, Dolphin and PCManFM (which Caja's actions extension
// reads too). Thunar's action is merged into its uca.xml instead (thunar_actions.h).
struct IntegrationFile {
    std::filesystem::path path;
    std::string content;
    bool executable = false;
};

std::vector<IntegrationFile> integrationFiles(const IntegrationFolders& folders,
                                              const std::filesystem::path& executable);
std::filesystem::path thunarActionsFile(const IntegrationFolders& folders);
// The system's uca.xml that Thunar reads while the user has none; empty when there is none.
std::filesystem::path systemThunarActionsFile(const IntegrationFolders& folders);

// Installs (or with `remove` takes away) every integration for the user, printing one line per
// file it changed ("installed", "updated" or "removed" and the path). Returns the exit code.
int runIntegration(const IntegrationFolders& folders, const std::filesystem::path& executable, bool remove,
                   std::ostream& out, std::ostream& err);

// `sorvane integrate [--remove]` for this executable and the user's folders.
int runIntegrateCommand(bool remove);

} // namespace sorvane
