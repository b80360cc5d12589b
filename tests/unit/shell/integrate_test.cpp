/*
 * Checks the desktop integration in two layers: the pure text edits that add and remove sorvane's
 * action in a Thunar actions file, then runIntegration run against a temporary home, which
 * installs, reports and removes files. The Thunar tests require that removal gives back the user's
 * bytes exactly, that an encoding declaration and a byte-order mark survive, and that anything
 * that cannot be edited safely throws std::runtime_error. The integration tests compare the
 * printed "installed", "updated" and "removed" lines with integrationFiles and check file modes.
 * They also show that a second install or a second removal prints nothing.
 */
#include "shell/desktop/desktop_entry.h"
#include "shell/desktop/integrate_command.h"
#include "shell/desktop/thunar_actions.h"

#include "support/fixtures.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sstream>

#include <sys/stat.h>

namespace sorvane {
namespace {

using test::TempFolder;

// The user's own action list, with non-ASCII text in a name, which every merge must leave
// untouched.
const std::string otherAction =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n"
    "\t<icon>utilities-terminal</icon>\n\t<name>Abrir relatório aqui</name>\n"
    "\t<unique-id>1234-1</unique-id>\n\t<command>exo-open --launch TerminalEmulator</command>\n"
    "\t<patterns>*</patterns>\n\t<directories/>\n</action>\n</actions>\n";

TEST(ThunarActions, MergedInAndOutKeepingEveryOtherAction)
{
    std::string merged = withThunarAction(otherAction, "'/opt/sorvane' select %F");
    EXPECT_NE(merged.find("<unique-id>sorvane-open-with</unique-id>"), std::string::npos);
    EXPECT_NE(merged.find("<command>'/opt/sorvane' select %F</command>"), std::string::npos);
    // The last 11 bytes of otherAction are "</actions>\n", so everything before the closing tag
    // must come through unchanged: the new action goes in just before that tag.
    EXPECT_EQ(merged.substr(0, otherAction.size() - 11), otherAction.substr(0, otherAction.size() - 11))
        << "the other action moved";
    // Merging again changes nothing; a new command replaces the old one in place.
    EXPECT_EQ(withThunarAction(merged, "'/opt/sorvane' select %F"), merged);
    std::string moved = withThunarAction(merged, "'/usr/bin/sorvane' select %F");
    EXPECT_EQ(moved.find("/opt/sorvane"), std::string::npos);
    // find and rfind agree only when the id occurs once, so replacing the command leaves a single
    // sorvane action.
    EXPECT_EQ(moved.find("sorvane-open-with"), moved.rfind("sorvane-open-with")) << "two actions of sorvane";
    // Taking it out gives the user's file back byte for byte.
    EXPECT_EQ(withoutThunarAction(merged), otherAction);
    EXPECT_EQ(withoutThunarAction(moved), otherAction);
    // Removing from a file that never held sorvane's action returns it unchanged.
    EXPECT_EQ(withoutThunarAction(otherAction), otherAction);
}

TEST(ThunarActions, ANewFileHoldsOnlySorvanesAction)
{
    // An empty input counts as no file: the result starts with an XML declaration, and once the
    // action is taken out it holds no action at all.
    std::string created = withThunarAction("", "'/opt/sorvane' select %F");
    EXPECT_EQ(created.rfind("<?xml", 0), 0u);
    EXPECT_NE(created.find("<name>Open with sorvane</name>"), std::string::npos);
    EXPECT_EQ(withoutThunarAction(created).find("<action>"), std::string::npos);
}

TEST(ThunarActions, AFileThatIsNotAnActionListIsRefused)
{
    // Each is refused: an unclosed action, a root other than actions, and text that is not XML.
    for (const char* text : {"<actions><action></actions>", "<menu></menu>", "not xml at all"})
        EXPECT_THROW(withThunarAction(text, "x"), std::runtime_error) << text;
}

TEST(ThunarActions, ASelfClosedListGetsTheActionInside)
{
    const std::string empty = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions />\n";
    std::string merged = withThunarAction(empty, "'/opt/sorvane' select %F");
    // The self-closed list is opened as "<actions >", with the action inside and a separate
    // closing tag after it.
    EXPECT_EQ(merged.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions >\n<action>", 0), 0u) << merged;
    EXPECT_NE(merged.find("</action>\n</actions>\n"), std::string::npos) << merged;
    std::string removed = withoutThunarAction(merged);
    EXPECT_EQ(removed.find("sorvane"), std::string::npos) << removed;
    // The text left after removal must still be accepted as an action list.
    EXPECT_NO_THROW(withThunarAction(removed, "x")) << "the result no longer parses";
}

TEST(ThunarActions, KeepsTheDeclaredEncodingAndTheByteOrderMark)
{
    struct Row {
        const char* name;
        std::string file;
        std::string kept; // bytes of the other action that must come through
    };
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<actions>\n<action>\n"
                               "\t<name>Abrir relat\xF3rio aqui</name>\n\t<unique-id>1</unique-id>\n"
                               "\t<command>true</command>\n</action>\n</actions>\n";
    // The rows cover a double-quoted Latin-1 declaration, a single-quoted lower-case one, and a
    // byte-order mark in front of an undeclared file.
    const Row rows[] = {
        {"latin-1 declared", latin1, "relat\xF3rio"},
        {"single quotes, lower case",
         "<?xml version='1.0' encoding='iso-8859-1'?><actions><action><name>\xE9t\xE9</name>"
         "</action></actions>",
         "\xE9t\xE9"},
        {"utf-8 byte-order mark", "\xEF\xBB\xBF" + otherAction, "relatório"},
    };
    for (const Row& row : rows) {
        // The command's path is given as UTF-8 with a non-ASCII sequence in it.
        std::string merged = withThunarAction(row.file, "'/opt/caf\xC3\xA9/sorvane' select %F");
        EXPECT_NE(merged.find(row.kept), std::string::npos) << row.name << ": " << merged;
        // The output carries a byte-order mark exactly when the input did.
        EXPECT_EQ(merged.substr(0, 3) == "\xEF\xBB\xBF", row.file.substr(0, 3) == "\xEF\xBB\xBF") << row.name;
        EXPECT_EQ(withoutThunarAction(merged), row.file) << row.name << ": not given back byte for byte";
    }
    // The path in the file's own encoding.
    EXPECT_NE(withThunarAction(latin1, "'/opt/caf\xC3\xA9/sorvane' select %F").find("caf\xE9/sorvane"),
              std::string::npos);
}

TEST(ThunarActions, WhatCannotBeEditedSafelyIsRefused)
{
    const std::string latin1 =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<actions><action><name>\xE9</name></action></actions>\n";
    struct Row {
        const char* name;
        std::string file;
        std::string command;
    };
    // Each row must throw rather than write a file that could be misread: a command Latin-1 cannot
    // encode, UTF-16 input, an encoding name that is not known, and a file with no declaration
    // whose bytes are not valid UTF-8.
    const Row rows[] = {
        {"a path latin-1 cannot hold", latin1, "'/opt/\xE6\x97\xA5\xE6\x9C\xAC/sorvane' select %F"},
        {"utf-16", std::string("\xFF\xFE<\0a\0>\0", 8), "x"},
        {"an encoding sorvane does not know", "<?xml version=\"1.0\" encoding=\"x-klingon\"?><actions/>", "x"},
        {"bytes that are not the declared utf-8", "<actions><action><name>\xE9</name></action></actions>", "x"},
    };
    for (const Row& row : rows)
        EXPECT_THROW(withThunarAction(row.file, row.command), std::runtime_error) << row.name;
}

// Runs the integration and returns what it printed.
std::string integrate(const IntegrationFolders& folders, const std::filesystem::path& executable, bool remove,
                      int* code = nullptr)
{
    std::ostringstream out;
    std::ostringstream err;
    // err is collected but dropped; callers see only stdout, plus the exit code when they ask for
    // it.
    int result = runIntegration(folders, executable, remove, out, err);
    if (code)
        *code = result;
    return out.str();
}

TEST(Integrate, InstallsEachFileOnceAndSaysSo)
{
    TempFolder home;
    // The third member lists the system folders. It is empty here, so there is no system Thunar
    // file.
    IntegrationFolders folders{home / "data", home / "config", {}};
    std::filesystem::create_directories(home / "config" / "Thunar");
    // Because the user's file is seeded, installing must report it as "updated" rather than
    // "installed".
    test::writeFile(thunarActionsFile(folders), otherAction);
    std::filesystem::path executable = "/opt/my apps/sorvane";

    std::string first = integrate(folders, executable, false);
    auto files = integrationFiles(folders, executable);
    for (const auto& file : files) {
        EXPECT_NE(first.find("installed " + file.path.string() + "\n"), std::string::npos) << first;
        struct stat info {};
        ::stat(file.path.c_str(), &info);
        // Files marked executable get mode 0755 and the others 0644.
        EXPECT_EQ(info.st_mode & 0777, file.executable ? 0755u : 0644u) << file.path;
    }
    EXPECT_NE(first.find("updated " + thunarActionsFile(folders).string()), std::string::npos) << first;
    // There is one line per installed file plus the single "updated" line for the Thunar file, so
    // three files would give four lines.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), long(files.size() + 1));
    // Every action runs `sorvane select` with the files.
    EXPECT_NE(readTextFile(folders.dataHome / "nemo/actions/sorvane.nemo_action")
                  .find("Exec=\"/opt/my apps/sorvane\" select %F"),
              std::string::npos);
    // The Thunar command wraps the path in single quotes, while the Nemo action above uses double
    // quotes; both keep the space inside the path.
    EXPECT_NE(readTextFile(thunarActionsFile(folders)).find("'/opt/my apps/sorvane' select %F"), std::string::npos);

    // A second install finds everything in place and prints nothing.
    EXPECT_EQ(integrate(folders, executable, false), "") << "a second run changed something";

    std::string removed = integrate(folders, executable, true);
    for (const auto& file : files) {
        EXPECT_FALSE(std::filesystem::exists(file.path)) << file.path;
        EXPECT_NE(removed.find("removed " + file.path.string()), std::string::npos);
    }
    // Removal strips only sorvane's action and leaves the seeded file as it was.
    EXPECT_EQ(readTextFile(thunarActionsFile(folders)), otherAction) << "the user's Thunar actions changed";
    EXPECT_EQ(integrate(folders, executable, true), "") << "removing twice";
}

TEST(Integrate, StartsFromTheSystemsThunarActionsAndGivesThemBack)
{
    TempFolder home;
    // "none" does not exist, so the lookup passes over it to the xdg folder, which holds uca.xml.
    IntegrationFolders folders{home / "data", home / "config", {home / "none", home / "xdg"}};
    std::filesystem::create_directories(home / "xdg" / "Thunar");
    test::writeFile(home / "xdg" / "Thunar" / "uca.xml", otherAction);
    EXPECT_EQ(systemThunarActionsFile(folders), home / "xdg" / "Thunar" / "uca.xml");

    // With no user file, installing copies the system's actions into a new user file and reports
    // it as installed.
    std::string installed = integrate(folders, "/opt/sorvane", false);
    EXPECT_NE(installed.find("installed " + thunarActionsFile(folders).string()), std::string::npos) << installed;
    std::string user = readTextFile(thunarActionsFile(folders));
    EXPECT_NE(user.find("<unique-id>1234-1</unique-id>"), std::string::npos) << "the system's actions are hidden";
    EXPECT_NE(user.find("sorvane-open-with"), std::string::npos);

    std::string removed = integrate(folders, "/opt/sorvane", true);
    EXPECT_NE(removed.find("removed " + thunarActionsFile(folders).string()), std::string::npos) << removed;
    // The failure messages say a user file hides the system's actions, so removal deletes the copy
    // instead of keeping it. The system file itself stays as it was.
    EXPECT_FALSE(std::filesystem::exists(thunarActionsFile(folders))) << "the system's actions stay hidden";
    EXPECT_EQ(readTextFile(home / "xdg" / "Thunar" / "uca.xml"), otherAction);
}

TEST(Integrate, RemovingLeavesNoEmptyThunarFileWhenTheSystemHasNone)
{
    TempFolder home;
    IntegrationFolders folders{home / "data", home / "config", {home / "xdg"}};
    // No system file exists anywhere, so installing creates a user file that holds only sorvane's
    // action.
    integrate(folders, "/opt/sorvane", false);
    ASSERT_TRUE(std::filesystem::exists(thunarActionsFile(folders)));
    integrate(folders, "/opt/sorvane", true);
    // Removal then deletes that file rather than leaving an empty action list behind.
    EXPECT_FALSE(std::filesystem::exists(thunarActionsFile(folders)));
}

TEST(Integrate, TryExecIsThePlainPath)
{
    TempFolder home;
    IntegrationFolders folders{home / "data", home / "config", {}};
    // Exec has to quote the space and escape the percent sign, while TryExec keeps the path as
    // written. desktopExecProgram must read the same path back out of Exec.
    integrate(folders, "/opt/my apps%1/sorvane", false);
    auto entry = desktopEntryGroup(readTextFile(folders.dataHome / "applications" / "sorvane.desktop"));
    ASSERT_TRUE(entry);
    EXPECT_EQ((*entry)["TryExec"], "/opt/my apps%1/sorvane");
    EXPECT_EQ(desktopExecProgram((*entry)["Exec"]), "/opt/my apps%1/sorvane");
    EXPECT_EQ(desktopStringValue(" a\\b\n"), "\\sa\\\\b\\n");
}

TEST(Integrate, LeavesABrokenThunarFileAlone)
{
    TempFolder home;
    IntegrationFolders folders{home / "data", home / "config", {}};
    std::filesystem::create_directories(home / "config" / "Thunar");
    for (const std::string& text :
         {std::string("<actions><action>"),
          std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><actions><action/></actions>")}) {
        test::writeFile(thunarActionsFile(folders), text);
        int code = 0;
        std::ostringstream out;
        std::ostringstream err;
        // A path that Latin-1 cannot hold.
        code = runIntegration(folders, "/opt/\xE6\x97\xA5/sorvane", false, out, err);
        // Both cases end with exit code 1 and a message on err that starts with the file's path.
        // The file is left byte for byte as it was.
        EXPECT_EQ(code, 1) << text;
        EXPECT_EQ(err.str().rfind(thunarActionsFile(folders).string() + " is left as it is: it is ", 0), 0u)
            << err.str();
        EXPECT_EQ(readTextFile(thunarActionsFile(folders)), text);
    }
}

} // namespace
} // namespace sorvane
