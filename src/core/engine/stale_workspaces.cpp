#include "core/engine/stale_workspaces.h"

#include "core/engine/workspace_owner.h"

#include <cctype>
#include <ctime>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

namespace {

constexpr std::string_view workspacePrefix = ".sorvane-";
constexpr std::size_t uuidLength = 36;
constexpr std::size_t maxOwnerRecord = 4096;

// The owner recorded in a workspace, read without following a symbolic link.
std::optional<WorkspaceOwner> recordedOwner(const std::filesystem::path& workspace)
{
    const std::filesystem::path file = workspace / workspaceOwnerFile;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::string text(maxOwnerRecord, '\0');
    struct stat status {};
    ssize_t n = -1;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        n = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(n));
    return WorkspaceOwner::parse(text);
}

// A job records its owner right after making its workspace, before anything else goes in. A
// workspace that holds nothing but (part of) that record, and has not changed for a minute, was
// left by a job killed in between: it holds nothing to lose and no running job could still be
// about to write its record.
bool abandonedBeforeItsRecord(const std::filesystem::path& workspace, const struct stat& status)
{
    constexpr ::time_t quietSeconds = 60;
    if (::time(nullptr) - status.st_mtime < quietSeconds)
        return false;
    const std::string partialRecord = std::string(workspaceOwnerFile) + ".partial";
    std::error_code error;
    for (std::filesystem::directory_iterator entries(workspace, error), end; !error && entries != end;
         entries.increment(error))
        if (entries->path().filename() != partialRecord)
            return false;
    return !error;
}

} // namespace

bool isWorkspaceName(std::string_view name)
{
    if (!name.starts_with(workspacePrefix) || name.size() != workspacePrefix.size() + uuidLength)
        return false;
    const std::string_view uuid = name.substr(workspacePrefix.size());
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? uuid[i] != '-' : !std::isxdigit(static_cast<unsigned char>(uuid[i])))
            return false;
    }
    return true;
}

std::size_t removeStaleWorkspaces(const std::filesystem::path& folder) noexcept
{
    std::size_t removed = 0;
    try {
        std::error_code error;
        std::filesystem::directory_iterator entries(folder, error);
        for (const auto end = std::filesystem::directory_iterator(); !error && entries != end;
             entries.increment(error)) {
            const std::filesystem::path workspace = entries->path();
            if (!isWorkspaceName(workspace.filename().string()))
                continue;
            struct stat status {};
            if (::lstat(workspace.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
                continue;
            const std::optional<WorkspaceOwner> owner = recordedOwner(workspace);
            const bool stale = owner ? owner->isGone() : abandonedBeforeItsRecord(workspace, status);
            if (!stale)
                continue;
            std::error_code ignored;
            if (std::filesystem::remove_all(workspace, ignored) > 0 && !ignored)
                ++removed;
        }
    } catch (const std::exception&) {
        // Cleaning up is a courtesy: a folder that cannot be read keeps what it holds.
    }
    return removed;
}

} // namespace sorvane
