#include "shell/desktop/trash_can.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

namespace fs = std::filesystem;

namespace {

// The device that holds a path; nothing when it cannot be read.
std::optional<dev_t> device(const fs::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_dev;
}

// The top folder of the file system that holds `path`: the highest folder above it on the same
// device.
fs::path topFolder(const fs::path& path)
{
    auto dev = device(path);
    fs::path top = path;
    for (fs::path up = path.parent_path(); dev && !up.empty(); up = up.parent_path()) {
        if (device(up) != dev)
            break;
        top = up;
        if (up == up.root_path())
            break;
    }
    return top;
}

std::string localTimeNow()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// A folder that the trash can use: made when missing (mode 0700), never a symbolic link.
bool usableFolder(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK) == 0;
}

// Creates "<name>.trashinfo" exclusively in `info` under the first free name ("photo.png",
// "photo.2.png", ...), writes `text` into it and gives the name chosen.
std::optional<std::string> reserveName(const fs::path& info, const fs::path& files, const fs::path& file,
                                       const std::string& text)
{
    const std::string stem = file.stem().string();
    const std::string extension = file.extension().string();
    for (int n = 1; n < 10000; ++n) {
        std::string name = n == 1 ? file.filename().string() : stem + "." + std::to_string(n) + extension;
        fs::path infoFile = info / (name + ".trashinfo");
        int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        bool closed = ::close(fd) == 0;
        std::error_code error;
        if (!written || !closed || fs::exists(fs::symlink_status(files / name, error))) {
            fs::remove(infoFile, error);
            if (written && closed)
                continue; // a file of that name without its info file: take another name
            return std::nullopt;
        }
        return name;
    }
    return std::nullopt;
}

bool renameWithoutReplacing(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: the name was reserved by its info file.
    std::error_code error;
    return !fs::exists(fs::symlink_status(to, error)) && ::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

TrashCan::TrashCan(fs::path dataHome) : dataHome_(std::move(dataHome)) {}

TrashCan TrashCan::forUser()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/')
        return TrashCan(data);
    const char* home = std::getenv("HOME");
    return TrashCan(fs::path(home ? home : "/") / ".local" / "share");
}

fs::path TrashCan::homeTrash() const
{
    return dataHome_ / "Trash";
}

std::optional<fs::path> TrashCan::trashFor(const fs::path& file, bool& relative) const
{
    relative = false;
    std::error_code error;
    fs::create_directories(dataHome_, error);
    auto fileDevice = device(file.parent_path());
    if (!fileDevice)
        return std::nullopt;
    if (device(dataHome_) == fileDevice)
        return usableFolder(homeTrash()) ? std::optional<fs::path>(homeTrash()) : std::nullopt;
    // Another file system: its own trash at its top folder.
    fs::path top = topFolder(file.parent_path());
    const std::string uid = std::to_string(::getuid());
    struct stat st {};
    fs::path shared = top / ".Trash";
    // The administrator's shared trash counts only as a real folder with the sticky bit.
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
        usableFolder(shared / uid)) {
        relative = true;
        return shared / uid;
    }
    fs::path own = top / (".Trash-" + uid);
    if (::lstat(own.c_str(), &st) == 0 && (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()))
        return std::nullopt;
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    relative = true;
    return own;
}

std::string TrashCan::infoText(const fs::path& originalPath, const std::string& localTime, const fs::path& topdir)
{
    std::string path = originalPath.string();
    if (!topdir.empty()) {
        std::string top = topdir.string();
        if (top != "/" && path.compare(0, top.size() + 1, top + "/") == 0)
            path = path.substr(top.size() + 1);
    }
    // Every byte but the unreserved ones and "/" is escaped: spaces, "%", newlines and bytes that
    // are not UTF-8 survive the line-based file.
    static const char hex[] = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            escaped += char(c);
        } else {
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 15];
        }
    }
    return "[Trash Info]\nPath=" + escaped + "\nDeletionDate=" + localTime + "\n";
}

std::optional<fs::path> TrashCan::move(const fs::path& given) const
{
    std::error_code error;
    fs::path file = fs::absolute(given, error).lexically_normal();
    if (error || !fs::exists(fs::symlink_status(file, error)))
        return std::nullopt;
    bool relative = false;
    auto trash = trashFor(file, relative);
    if (!trash || !usableFolder(*trash / "info") || !usableFolder(*trash / "files"))
        return std::nullopt;
    fs::path top = relative ? topFolder(file.parent_path()) : fs::path();
    auto name = reserveName(*trash / "info", *trash / "files", file, infoText(file, localTimeNow(), top));
    if (!name)
        return std::nullopt;
    fs::path target = *trash / "files" / *name;
    // The rename stays on one file system; no copy is ever made, and a file that took the reserved
    // name meanwhile is not replaced.
    if (!renameWithoutReplacing(file, target)) {
        fs::remove(*trash / "info" / (*name + ".trashinfo"), error);
        return std::nullopt;
    }
    return target;
}

TrashCan::Outcome TrashCan::moveUnchanged(const std::vector<PlacedFile>& files) const
{
    Outcome out;
    for (const PlacedFile& placed : files) {
        auto now = placedFile(placed.path);
        if (!now) {
            std::error_code error;
            if (fs::exists(fs::symlink_status(placed.path, error)))
                out.changed.push_back(placed.path); // replaced by something else
            continue;                               // gone already: nothing to move
        }
        if (now->size != placed.size || now->modified != placed.modified) {
            out.changed.push_back(placed.path);
            continue;
        }
        if (auto moved = move(placed.path))
            out.trashed.push_back(*moved);
        else
            out.failed.push_back(placed.path);
    }
    return out;
}

} // namespace sorvane
