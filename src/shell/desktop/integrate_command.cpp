/*
 * Installs or removes the user's desktop integration: a desktop entry, an icon and "Open with
 * sorvane" actions for several file managers, all running this executable with "select" and the
 * chosen files. Folders come from the XDG variables. integrationFiles yields whole files, which
 * install writes or uninstall deletes, while Thunar's uca.xml is merged by mergeThunar because it
 * holds other actions too. Each step reports whether it changed anything, and files left unchanged
 * print nothing. The first exception stops the run with exit code 1.
 */
#include "shell/desktop/integrate_command.h"

#include "shell/cli/executables.h"

#include "shell/desktop/desktop_entry.h"
#include "shell/desktop/thunar_actions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace sorvane {

namespace {

// A path as one word of a POSIX shell script.
std::string shellWord(const std::filesystem::path& path)
{
    std::string quoted = "'";
    for (char c : path.string()) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

const char* icon = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">
<rect x="10" y="6" width="36" height="46" rx="5" fill="#9bc8ff"/>
<rect x="18" y="12" width="36" height="46" rx="5" fill="#2c6fb7"/>
<path d="M28 35h16m-6-6 6 6-6 6" stroke="#fff" stroke-width="4" fill="none" stroke-linecap="round" stroke-linejoin="round"/>
</svg>
)";

// Thunar runs the command through a shell-like parser after putting in the files: the
// executable is one single-quoted word, and a percent sign is doubled.
std::string thunarCommand(const std::filesystem::path& executable)
{
    std::string command;
    for (char c : shellWord(executable)) {
        // For example, /opt/50%/sorvane becomes '/opt/50%%/sorvane' select %F, which leaves %F as
        // the only substitution.
        if (c == '%')
            command += '%';
        command += c;
    }
    return command + " select %F";
}

std::filesystem::path folderFromEnvironment(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    // Only absolute values count, since XDG ignores relative ones. An unset, empty or relative
    // value falls back under HOME, or under "/" when HOME is unset, which gives "/.config".
    if (value && *value == '/')
        return value;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / fallback;
}

// The order of these values indexes report's word table, so the two must stay aligned.
enum class Change { none, installed, updated, removed };

void report(std::ostream& out, Change change, const std::filesystem::path& path)
{
    static const char* const words[] = {"", "installed", "updated", "removed"};
    if (change != Change::none)
        out << words[static_cast<int>(change)] << ' ' << path.string() << '\n';
}

std::optional<std::string> currentContent(const std::filesystem::path& path)
{
    try {
        return readTextFile(path);
    } catch (const std::system_error& e) {
        // A missing file is the expected "not installed" case; any other read error is passed on.
        if (e.code() == std::errc::no_such_file_or_directory)
            return std::nullopt;
        throw;
    }
}

// Writes the file when its content differs; says what changed.
Change install(const std::filesystem::path& path, const std::string& content, unsigned mode)
{
    auto current = currentContent(path);
    std::error_code ec;
    // An absent file (nullopt) never equals the content, so it is always written.
    if (current == content) {
        // Same text: only the mode may need putting right.
        std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode), ec);
        return Change::none;
    }
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec)
        throw std::system_error(ec, path.parent_path().string());
    writeFileAtomically(path, content, mode);
    // A file that existed before counts as updated, otherwise as installed.
    return current ? Change::updated : Change::installed;
}

Change uninstall(const std::filesystem::path& path)
{
    std::error_code ec;
    // remove reports false for a file that was not there, which counts as no change rather than an
    // error.
    bool removed = std::filesystem::remove(path, ec);
    if (ec)
        throw std::system_error(ec, path.string());
    return removed ? Change::removed : Change::none;
}

// Merges sorvane's action into the user's uca.xml. Thunar reads the system's file only while the
// user has none, so a new user file starts as a copy of the system's, and a removal that leaves
// the system's file unchanged (or, without one, an empty list) takes the user's file away.
Change mergeThunar(const IntegrationFolders& folders, const std::filesystem::path& executable, bool remove)
{
    std::filesystem::path path = thunarActionsFile(folders);
    std::filesystem::path systemPath = systemThunarActionsFile(folders);
    auto current = currentContent(path);
    // Without a user file there is nothing to take sorvane's action out of.
    if (remove && !current)
        return Change::none;
    std::optional<std::string> system = systemPath.empty() ? std::nullopt : currentContent(systemPath);
    std::string next;
    try {
        if (remove) {
            next = withoutThunarAction(*current);
        } else if (current) {
            next = withThunarAction(*current, thunarCommand(executable));
        } else {
            try {
                next = withThunarAction(system.value_or(""), thunarCommand(executable));
            } catch (const std::runtime_error&) {
                // A system file sorvane cannot edit is not copied: sorvane's action alone.
                next = withThunarAction("", thunarCommand(executable));
            }
        }
    } catch (const std::runtime_error& e) {
        // The message names the file that was left alone and puts in the parser's reason after "it
        // is".
        throw std::runtime_error(path.string() + " is left as it is: it is " + e.what() + ".");
    }
    // When the merge changes nothing, nothing is written and no change is reported.
    if (current == next)
        return Change::none;
    // The user file is removed once it is redundant: when it equals the system file Thunar would
    // fall back to, or, with no system file, when it equals the empty action list that stripping a
    // blank entry yields.
    if (remove && (next == system || (!system && next == withoutThunarAction(withThunarAction("", "")))))
        return uninstall(path);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Written with mode 0644, like the other files that are not scripts.
    writeFileAtomically(path, next, 0644);
    return current ? Change::updated : Change::installed;
}

} // namespace

IntegrationFolders IntegrationFolders::fromEnvironment()
{
    IntegrationFolders folders{folderFromEnvironment("XDG_DATA_HOME", ".local/share"),
                               folderFromEnvironment("XDG_CONFIG_HOME", ".config"),
                               {}};
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    // An unset or empty variable falls back to /etc/xdg.
    std::string list = dirs && *dirs ? dirs : "/etc/xdg";
    std::size_t start = 0;
    // The <= lets a trailing segment be read even when it is empty: "/a:" yields "/a" and then "",
    // and start reaching 4 ends the loop. Empty and relative entries are skipped.
    while (start <= list.size()) {
        std::size_t end = std::min(list.find(':', start), list.size());
        std::string dir = list.substr(start, end - start);
        if (!dir.empty() && dir.front() == '/')
            folders.configDirs.emplace_back(dir);
        start = end + 1;
    }
    return folders;
}

std::filesystem::path systemThunarActionsFile(const IntegrationFolders& folders)
{
    for (const auto& dir : folders.configDirs) {
        std::error_code ec;
        // The first config folder, in XDG_CONFIG_DIRS order, that holds a regular uca.xml wins.
        // Errors such as an unreadable folder count as no file.
        if (std::filesystem::is_regular_file(dir / "Thunar" / "uca.xml", ec))
            return dir / "Thunar" / "uca.xml";
    }
    return {};
}

std::filesystem::path thunarActionsFile(const IntegrationFolders& folders)
{
    return folders.configHome / "Thunar" / "uca.xml";
}

std::vector<IntegrationFile> integrationFiles(const IntegrationFolders& folders,
                                              const std::filesystem::path& executable)
{
    const std::filesystem::path& data = folders.dataHome;
    std::string exec = desktopExecArgument(executable.string());
    std::string script =
        "#!/bin/sh\n# Opens the selected files in sorvane.\nexec " + shellWord(executable) + " select \"$@\"\n";
    return {
        {data / "applications" / "sorvane.desktop",
         "[Desktop Entry]\nType=Application\nName=sorvane\nComment=Convert files locally\nIcon=sorvane\n"
         "Exec=" +
             exec + " select %F\nTryExec=" + desktopStringValue(executable.string()) +
             "\nTerminal=false\nCategories=Utility;\n"
             "MimeType=application/octet-stream;\nNoDisplay=false\n",
         false},
        {data / "icons" / "hicolor" / "scalable" / "apps" / "sorvane.svg", icon, false},
        // Nautilus and Caja pass the selected files of their scripts as arguments.
        {data / "nautilus" / "scripts" / "Open with sorvane", script, true},
        {folders.configHome / "caja" / "scripts" / "Open with sorvane", script, true},
        {data / "kio" / "servicemenus" / "sorvane.desktop",
         "[Desktop Entry]\nType=Service\nMimeType=application/octet-stream;\nActions=open\n"
         "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n\n[Desktop Action open]\nName=Open with sorvane\nIcon=sorvane\n"
         "Exec=" +
             exec + " select %F\n",
         true},
        {data / "nemo" / "actions" / "sorvane.nemo_action",
         "[Nemo Action]\nName=Open with sorvane\nComment=Convert the selected files\nExec=" + exec +
             " select %F\nIcon-Name=sorvane\nSelection=notnone\nExtensions=nodirs;\n",
         false},
        // The file-manager actions that PCManFM, PCManFM-Qt and Caja's actions extension read.
        {data / "file-manager" / "actions" / "sorvane.desktop",
         "[Desktop Entry]\nType=Action\nName=Open with sorvane\nTooltip=Convert the selected files\nIcon=sorvane\n"
         "Profiles=files;\n\n[X-Action-Profile files]\nMimeTypes=all/allfiles;\nSelectionCount=>0\n"
         "Exec=" +
             exec + " select %F\n",
         false},
    };
}

int runIntegration(const IntegrationFolders& folders, const std::filesystem::path& executable, bool remove,
                   std::ostream& out, std::ostream& err)
{
    try {
        for (const auto& file : integrationFiles(folders, executable))
            report(out, remove ? uninstall(file.path) : install(file.path, file.content, file.executable ? 0755 : 0644),
                   file.path);
        // Thunar comes last, after all the whole files.
        report(out, mergeThunar(folders, executable, remove), thunarActionsFile(folders));
    } catch (const std::exception& e) {
        // Lines already printed are flushed before the error, so the output shows what was done
        // before the failure; those changes stay in place.
        out.flush();
        err << e.what() << '\n';
        return 1;
    }
    return 0;
}

int runIntegrateCommand(bool remove)
{
    // The actions and the desktop entry run the command line, which hands them to this executable.
    return runIntegration(IntegrationFolders::fromEnvironment(), commandLineExecutable(), remove, std::cout, std::cerr);
}

} // namespace sorvane
