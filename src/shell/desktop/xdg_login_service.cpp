/*
 * Manages the autostart entry at the folder plus sorvane.desktop. setEnabled writes the entry or
 * removes it. status reads the entry back through the desktop-entry helpers and judges the Exec
 * program against executable_.
 */
#include "shell/desktop/xdg_login_service.h"

#include "shell/desktop/desktop_entry.h"

#include <cstdlib>
#include <system_error>

namespace sorvane {

namespace {

bool samePath(const std::filesystem::path& a, const std::filesystem::path& b)
{
    // Both paths are resolved as far as they exist, so symlinks or ".." do not make the same file
    // compare unequal. Both calls share one error_code, whose value is not looked at.
    std::error_code ec;
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

} // namespace

XdgLoginService::XdgLoginService(std::filesystem::path autostartFolder, std::filesystem::path executable)
    : entry_(std::move(autostartFolder) / "sorvane.desktop"), executable_(std::move(executable))
{
}

std::filesystem::path XdgLoginService::defaultFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored. With no HOME either, the folder falls back to
    // /.config/autostart.
    if (config && *config == '/')
        return std::filesystem::path(config) / "autostart";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / ".config" / "autostart";
}

void XdgLoginService::setEnabled(bool enabled)
{
    std::error_code ec;
    if (!enabled) {
        // Removing a file that is already absent clears ec without an error, so disabling twice
        // does not throw.
        std::filesystem::remove(entry_, ec);
        if (ec)
            throw std::system_error(ec, entry_.string());
        return;
    }
    std::filesystem::create_directories(entry_.parent_path(), ec);
    if (ec)
        throw std::system_error(ec, entry_.parent_path().string());
    // The whole entry is built as one string before writing. desktopExecArgument gives the
    // executable path in the form the Exec key takes.
    writeFileAtomically(entry_, "[Desktop Entry]\nType=Application\nName=sorvane\nComment=Every file, one gesture\n"
                                "Exec=" +
                                    desktopExecArgument(executable_.string()) +
                                    "\nIcon=sorvane\nTerminal=false\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n");
}

LoginService::Status XdgLoginService::status() const
{
    std::string text;
    try {
        text = readTextFile(entry_);
    } catch (const std::system_error& e) {
        // A missing file means not registered; any other read failure gives unknown rather than a
        // guess.
        return e.code() == std::errc::no_such_file_or_directory ? Status::notRegistered : Status::unknown;
    }
    auto keys = desktopEntryGroup(text);
    if (!keys)
        return Status::notRegistered;
    auto value = [&](const char* key) {
        auto found = keys->find(key);
        return found == keys->end() ? std::string() : found->second;
    };
    if (value("Hidden") == "true" || value("X-GNOME-Autostart-enabled") == "false")
        return Status::notRegistered;
    // An entry that starts a program at another path does not count as enabled for this
    // executable.
    if (!samePath(desktopExecProgram(value("Exec")), executable_))
        return Status::notRegistered;
    return Status::enabled;
}

} // namespace sorvane
