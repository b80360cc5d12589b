/*
 * Finds the executables on disk from the running one's own path, read through /proc/self/exe. This
 * lets the command line and the tray application find each other both in a build folder and in the
 * packaged layout.
 */
#include "shell/cli/executables.h"

#include <initializer_list>
#include <system_error>

namespace sorvane {

namespace {

constexpr const char* commandLineName = "sorvane";
constexpr const char* trayName = "sorvane-tray";

// The first of the candidates that exists; the first one when none does, so that a failure names
// the place where the file belongs.
std::filesystem::path firstExisting(std::initializer_list<std::filesystem::path> candidates)
{
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code ec;
        // The error_code overload makes an unreadable candidate count as absent instead of
        // throwing.
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate;
    }
    return *candidates.begin();
}

} // namespace

std::filesystem::path runningExecutable()
{
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read the bare name is returned, so a folder taken from it is empty
    // and the derived paths are relative.
    return ec ? std::filesystem::path(commandLineName) : self;
}

std::filesystem::path trayExecutable()
{
    const std::filesystem::path folder = runningExecutable().parent_path();
    return firstExisting(
        {folder / trayName, (folder / ".." / SORVANE_PRIVATE_LIBRARY_FOLDER / trayName).lexically_normal()});
}

std::filesystem::path commandLineExecutable()
{
    const std::filesystem::path self = runningExecutable();
    if (self.filename() == commandLineName)
        return self;
    const std::filesystem::path folder = self.parent_path();
    // The way back from the private folder to bin: if that folder were lib/sorvane, this gives
    // ../../bin.
    const std::filesystem::path bin = std::filesystem::path("bin").lexically_relative(SORVANE_PRIVATE_LIBRARY_FOLDER);
    return firstExisting({folder / commandLineName, (folder / bin / commandLineName).lexically_normal()});
}

} // namespace sorvane
