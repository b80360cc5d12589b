/*
 * Writes or removes the desktop integration files under the XDG data home: an application entry,
 * an icon, and file-manager menu entries, each of which runs this executable with select and the
 * chosen files. integrationFiles() only builds paths and text; runIntegrateCommand() resolves the
 * executable and the data home, then handles each file in order and stops at the first error.
 */
#include "shell/integrate_command.h"

#include "shell/desktop_entry.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace sorvane {

namespace {

// A path as one word of a POSIX shell script.
std::string shellWord(const std::filesystem::path& path)
{
    // Single quotes keep everything literal in sh; a quote inside is closed, escaped and reopened,
    // so it's becomes 'it'\''s'.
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

// Only an absolute XDG_DATA_HOME is used; otherwise it is $HOME/.local/share, or /.local/share
// when HOME is unset.
std::filesystem::path dataHomeFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/')
        return data;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / ".local" / "share";
}

} // namespace

std::vector<IntegrationFile> integrationFiles(const std::filesystem::path& dataHome, const std::filesystem::path& executable)
{
    std::string exec = desktopExecArgument(executable.string());
    // The last field marks the files that get mode 0755: the shell script and the service menu;
    // the rest get 0644.
    return {
        {dataHome / "applications" / "sorvane.desktop",
         "[Desktop Entry]\nType=Application\nName=sorvane\nComment=Convert files locally\nIcon=sorvane\n"
         "Exec=" + exec + " select %F\nTryExec=" + exec + "\nTerminal=false\nCategories=Utility;\n"
         "MimeType=application/octet-stream;\nNoDisplay=false\n",
         false},
        {dataHome / "icons" / "hicolor" / "scalable" / "apps" / "sorvane.svg", icon, false},
        {dataHome / "nautilus" / "scripts" / "Open with sorvane",
         "#!/bin/sh\nexec " + shellWord(executable) + " select \"$@\"\n", true},
        {dataHome / "kio" / "servicemenus" / "sorvane.desktop",
         "[Desktop Entry]\nType=Service\nMimeType=application/octet-stream;\nActions=open\n"
         "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n\n[Desktop Action open]\nName=Open with sorvane\nIcon=sorvane\n"
         "Exec=" + exec + " select %F\n",
         true},
        {dataHome / "nemo" / "actions" / "sorvane.nemo_action",
         "[Nemo Action]\nName=Open with sorvane\nComment=Convert the selected files\nExec=" + exec +
             " select %F\nIcon-Name=sorvane\nSelection=notnone\nExtensions=nodirs;\n",
         false},
    };
}

int runIntegrateCommand(bool remove)
{
    std::error_code ec;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::fprintf(stderr, "%s\n", ec.message().c_str());
        return 1;
    }
    for (const auto& file : integrationFiles(dataHomeFolder(), executable)) {
        if (remove) {
            // A file that is already absent is not an error, since filesystem::remove returns
            // false then without setting ec.
            std::filesystem::remove(file.path, ec);
            if (ec) {
                std::fprintf(stderr, "%s: %s\n", file.path.c_str(), ec.message().c_str());
                return 1;
            }
            continue;
        }
        // ec is checked only after the write, so a folder that cannot be made is reported with its
        // own message rather than a generic write failure.
        std::filesystem::create_directories(file.path.parent_path(), ec);
        std::ofstream out(file.path, std::ios::trunc);
        out << file.content;
        // Closing flushes, so a failed write shows in the stream state checked next.
        out.close();
        if (ec || !out) {
            std::fprintf(stderr, "%s: %s\n", file.path.c_str(), ec ? ec.message().c_str() : "could not be written");
            return 1;
        }
        ::chmod(file.path.c_str(), file.executable ? 0755 : 0644);
        // Each written path is printed, so the user sees what was installed.
        std::printf("%s\n", file.path.c_str());
    }
    return 0;
}

} // namespace sorvane
