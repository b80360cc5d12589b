#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

namespace sorvane {

// The folders that jobs of this user created workspaces in lately, most recent first, kept in a
// small file (one absolute path a line) so that the tray application can look there for
// workspaces a killed job left behind. Every operation is best effort and never throws: the list
// only serves that clean-up.
class RecentWorkspaceFolders {
public:
    static constexpr std::size_t capacity = 32;

    // $XDG_STATE_HOME/sorvane/workspace-folders, or ~/.local/state/sorvane/workspace-folders;
    // empty when neither variable is set.
    static std::filesystem::path defaultFile();

    explicit RecentWorkspaceFolders(std::filesystem::path file);

    std::vector<std::filesystem::path> folders() const;

    // Puts the folder first (once), keeping at most `capacity` folders.
    void remember(const std::filesystem::path& folder) const noexcept;

    // Removes the stale workspaces of every listed folder; folders that no longer exist leave the
    // list. Returns how many workspaces were removed.
    std::size_t removeStaleWorkspaces() const noexcept;

private:
    void write(const std::vector<std::filesystem::path>& folders) const;

    std::filesystem::path file_;
};

} // namespace sorvane
