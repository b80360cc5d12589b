/*
 * One function with a throwing helper: mkdir tolerates a folder that already exists, then the
 * lstat result is checked in a fixed order, and the first failing check decides the message.
 */
#include "shell/instance/private_folder.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

namespace {

[[noreturn]] void refuse(const std::filesystem::path& folder, const std::string& reason)
{
    throw std::runtime_error("The folder " + folder.string() + " " + reason +
                             "; sorvane will not use it. Remove it or set XDG_RUNTIME_DIR to a private folder.");
}

} // namespace

void ensurePrivateFolder(const std::filesystem::path& folder)
{
    // mkdir fails with EEXIST when the folder is already there, which falls through to the checks;
    // any other failure, such as a missing parent, is thrown with errno.
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // The umask may have taken bits away; a folder we just made is ours to set.
        ::chmod(folder.c_str(), 0700);
    } else if (errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), folder.string());
    }
    struct stat info {};
    // lstat rather than stat, so a link is reported as itself and not as its target.
    if (::lstat(folder.c_str(), &info) != 0)
        throw std::system_error(errno, std::generic_category(), folder.string());
    if (S_ISLNK(info.st_mode))
        refuse(folder, "is a symbolic link");
    if (!S_ISDIR(info.st_mode))
        refuse(folder, "is not a folder");
    if (info.st_uid != ::getuid())
        refuse(folder, "belongs to another user");
    if ((info.st_mode & 07777) != 0700)
        refuse(folder, "is open to other users");
}

} // namespace sorvane
