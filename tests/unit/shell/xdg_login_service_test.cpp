/*
 * Checks the autostart registration against real files in a temporary config folder. status()
 * reads sorvane.desktop in the given autostart folder, setEnabled writes or removes that entry,
 * and the Exec value is built by desktopExecArgument and read back by desktopExecProgram. The
 * table rows decide which entries count as ours and switched on. The later tests cover an
 * unreadable entry, replacing an entry the desktop hid, following XDG_CONFIG_HOME, and a real
 * launch through gio of a program whose path needs quoting.
 */
#include "shell/desktop/desktop_entry.h"
#include "shell/desktop/xdg_login_service.h"

#include "support/fixtures.h"
#include "support/named_rows.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <sys/stat.h>

namespace sorvane {
namespace {

using test::TempFolder;
using Status = LoginService::Status;

// The program path that status() must find in an entry's Exec value for the entry to count as
// enabled, whether the path is written bare or in quotes.
constexpr const char* executable = "/opt/sorvane/bin/sorvane";

struct StatusRow {
    const char* name;
    const char* entry; // nothing: no entry
    Status expected;
};

// Names each table row in test output by its name instead of its bytes.
void PrintTo(const StatusRow& row, std::ostream* out)
{
    *out << row.name;
}

class LoginStatusTable : public testing::TestWithParam<StatusRow> {};

TEST_P(LoginStatusTable, ReadsTheAutostartEntry)
{
    TempFolder config;
    std::filesystem::create_directories(config / "autostart");
    // A null entry leaves the autostart folder empty, which the no_entry row expects to read as
    // notRegistered.
    if (GetParam().entry)
        test::writeFile(config / "autostart" / "sorvane.desktop", GetParam().entry);
    EXPECT_EQ(XdgLoginService(config / "autostart", executable).status(), GetParam().expected);
}

// Only an entry under [Desktop Entry] whose Exec names the executable, and that neither
// Hidden=true nor X-GNOME-Autostart-enabled=false switches off, is expected to be enabled. A space
// after a quoted path is accepted.
INSTANTIATE_TEST_SUITE_P(
    Rows, LoginStatusTable,
    testing::Values(
        StatusRow{"no_entry", nullptr, Status::notRegistered},
        StatusRow{"our_entry", "[Desktop Entry]\nType=Application\nExec=/opt/sorvane/bin/sorvane\n", Status::enabled},
        StatusRow{"our_entry_quoted", "[Desktop Entry]\nExec=\"/opt/sorvane/bin/sorvane\" \n", Status::enabled},
        StatusRow{"hidden_by_the_desktop", "[Desktop Entry]\nExec=/opt/sorvane/bin/sorvane\nHidden=true\n",
                  Status::notRegistered},
        StatusRow{"switched_off_by_GNOME",
                  "[Desktop Entry]\nExec=/opt/sorvane/bin/sorvane\nX-GNOME-Autostart-enabled=false\n",
                  Status::notRegistered},
        StatusRow{"another_program", "[Desktop Entry]\nExec=/usr/bin/other --sorvane\n", Status::notRegistered},
        StatusRow{"keys_of_another_group_only", "[Other]\nExec=/opt/sorvane/bin/sorvane\n", Status::notRegistered}),
    test::RowName());

TEST(XdgLoginService, AnEntryThatCannotBeReadIsUnknown)
{
    TempFolder config;
    // A folder where the entry should be: reading it fails.
    std::filesystem::create_directories(config / "autostart" / "sorvane.desktop");
    // unknown is kept apart from notRegistered, because a failed read does not show that there is
    // no entry.
    EXPECT_EQ(XdgLoginService(config / "autostart", executable).status(), Status::unknown);
}

TEST(XdgLoginService, EnablesAndDisables)
{
    TempFolder config;
    // The autostart folder does not exist yet, so setEnabled(true) is expected to create it.
    XdgLoginService login(config / "autostart", executable);
    login.setEnabled(true);
    EXPECT_EQ(login.status(), Status::enabled);
    // Written whole by a rename: nothing else is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config / "autostart"), {}), 1);
    login.setEnabled(false);
    EXPECT_EQ(login.status(), Status::notRegistered);
    // Disabling when there is no entry is expected to pass quietly rather than throw.
    EXPECT_NO_THROW(login.setEnabled(false)) << "disabling twice";
}

TEST(XdgLoginService, ReEnablingReplacesAnEntryTheDesktopSwitchedOff)
{
    TempFolder config;
    std::filesystem::create_directories(config / "autostart");
    test::writeFile(config / "autostart" / "sorvane.desktop", "[Desktop Entry]\nExec=/old/sorvane\nHidden=true\n");
    XdgLoginService login(config / "autostart", executable);
    // The existing entry has another Exec and is hidden, and it is expected to be overwritten
    // rather than kept.
    login.setEnabled(true);
    EXPECT_EQ(login.status(), Status::enabled);
}

TEST(XdgLoginService, FollowsXdgConfigHome)
{
    TempFolder config;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The old value is saved first so the variable can be restored afterwards, or unset again if
    // it was not set before.
    std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    EXPECT_EQ(XdgLoginService::defaultFolder(), config / "autostart");
    old ? ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
}

TEST(XdgLoginService, TheDesktopRunsAnExecutableWhosePathNeedsEscaping)
{
    // The entry is launched by GLib's own desktop-entry code, as GNOME's session would. (GLib
    // cannot start a program whose path holds "%" at all, so that character is checked below.)
    TempFolder temp;
    // Spaces, a $, double and single quotes, a backslash and backticks in the folder name each
    // need their own quoting in the Exec value.
    std::filesystem::path folder = temp / "we ird $HOME \"q\" back\\slash 'x' `id`";
    std::filesystem::create_directories(folder);
    std::filesystem::path marker = temp / "launched";
    std::filesystem::path program = folder / "sorvane";
    // The script only creates the marker file, so the marker's existence shows that the desktop
    // launched this exact path.
    test::writeFile(program, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    ::chmod(program.c_str(), 0755);
    XdgLoginService login(temp / "autostart", program);
    login.setEnabled(true);
    EXPECT_EQ(login.status(), Status::enabled);
    test::ProgramResult launch = test::runProgram({"gio", "launch", (temp / "autostart" / "sorvane.desktop").string()});
    ASSERT_EQ(launch.exit, 0) << launch.err;
    // gio launch may return before the program has run, so the test polls up to 100 times at 20
    // ms, about two seconds in all, for the marker.
    for (int i = 0; i < 100 && !std::filesystem::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // On failure the entry's text is printed to show how Exec was written.
    EXPECT_TRUE(std::filesystem::exists(marker)) << readTextFile(temp / "autostart" / "sorvane.desktop");
}

TEST(DesktopEntry, ExecArgumentsRoundTrip)
{
    // Every path must come back unchanged after it is written and read again, including paths with
    // line breaks, tabs and carriage returns.
    for (std::string path : {"/usr/bin/sorvane", "/opt/my apps/sorvane", "/a/100% \"sure\"/s", "/x/$y/`z`\\w",
                             "/line\nbreak/sorvane", "/tab\there\r/sorvane"}) {
        std::string exec = desktopExecArgument(path);
        // The value stays on its one line of the entry.
        EXPECT_EQ(exec.find_first_of("\n\r"), std::string::npos) << exec;
        EXPECT_EQ(desktopExecProgram(exec), path) << exec;
    }
    // A plain path is left bare, a % is doubled, and a path with a space is wrapped in double
    // quotes.
    EXPECT_EQ(desktopExecArgument("/usr/bin/sorvane"), "/usr/bin/sorvane");
    EXPECT_EQ(desktopExecArgument("/a/100%/s"), "/a/100%%/s");
    EXPECT_EQ(desktopExecArgument("/a b/s"), "\"/a b/s\"");
}

} // namespace
} // namespace sorvane
