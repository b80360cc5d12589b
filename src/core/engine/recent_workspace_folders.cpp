#include "core/engine/recent_workspace_folders.h"

#include "core/engine/stale_workspaces.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace sorvane {

std::filesystem::path RecentWorkspaceFolders::defaultFile()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && *state == '/')
        return std::filesystem::path(state) / "sorvane" / "workspace-folders";
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/')
        return std::filesystem::path(home) / ".local" / "state" / "sorvane" / "workspace-folders";
    return {};
}

RecentWorkspaceFolders::RecentWorkspaceFolders(std::filesystem::path file) : file_(std::move(file)) {}

namespace {

// The file's text, or empty when it cannot be read. Read without the stream library, which a job
// would otherwise set up for this alone before its first page.
std::string readList(const std::filesystem::path& file)
{
    // The most a list of `capacity` folders can hold, with room for a stray longer line.
    constexpr std::size_t limit = 1024 * 1024;
    std::string text;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    while (text.size() < limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

} // namespace

std::vector<std::filesystem::path> RecentWorkspaceFolders::folders() const
{
    std::vector<std::filesystem::path> result;
    if (file_.empty())
        return result;
    const std::string text = readList(file_);
    std::size_t start = 0;
    while (result.size() < capacity && start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = std::string_view(text).substr(start, end - start);
        if (!line.empty() && line.front() == '/')
            result.emplace_back(line);
        start = end + 1;
    }
    return result;
}

void RecentWorkspaceFolders::remember(const std::filesystem::path& folder) const noexcept
{
    try {
        // A path with a line break cannot be written as one line; such a folder is not listed.
        if (file_.empty() || !folder.is_absolute() || folder.string().find('\n') != std::string::npos)
            return;
        std::vector<std::filesystem::path> list = folders();
        if (!list.empty() && list.front() == folder)
            return; // the usual case: the same folder again, nothing to write
        std::erase(list, folder);
        list.insert(list.begin(), folder);
        if (list.size() > capacity)
            list.resize(capacity);
        write(list);
    } catch (const std::exception&) {
        // The list only helps a later clean-up; a job never fails over it.
    }
}

std::size_t RecentWorkspaceFolders::removeStaleWorkspaces() const noexcept
{
    std::size_t removed = 0;
    try {
        std::vector<std::filesystem::path> kept;
        const std::vector<std::filesystem::path> listed = folders();
        for (const auto& folder : listed) {
            std::error_code error;
            if (!std::filesystem::exists(folder, error) && !error)
                continue; // gone for good; an unreadable or unmounted place stays listed
            kept.push_back(folder);
            removed += sorvane::removeStaleWorkspaces(folder);
        }
        if (kept.size() != listed.size())
            write(kept);
    } catch (const std::exception&) {
    }
    return removed;
}

void RecentWorkspaceFolders::write(const std::vector<std::filesystem::path>& folders) const
{
    std::error_code error;
    std::filesystem::create_directories(file_.parent_path(), error);
    if (error)
        return;
    // Written beside and renamed over the list, so that a reader never sees half of it.
    const std::filesystem::path partial = file_.string() + "." + std::to_string(::getpid()) + ".partial";
    {
        std::ofstream out(partial, std::ios::trunc);
        for (const auto& folder : folders)
            out << folder.string() << '\n';
        if (!out.flush()) {
            std::filesystem::remove(partial, error);
            return;
        }
    }
    std::filesystem::permissions(partial, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 error);
    std::filesystem::rename(partial, file_, error);
    if (error)
        std::filesystem::remove(partial, error);
}

} // namespace sorvane
