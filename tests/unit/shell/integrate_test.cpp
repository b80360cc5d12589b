#include "shell/desktop_entry.h"
#include "shell/integrate_command.h"
#include "shell/thunar_actions.h"

#include "support/fixtures.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sstream>

#include <sys/stat.h>

namespace sorvane {
namespace {

using test::TempFolder;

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
    EXPECT_EQ(merged.substr(0, otherAction.size() - 11), otherAction.substr(0, otherAction.size() - 11))
        << "the other action moved";
    // Merging again changes nothing; a new command replaces the old one in place.
    EXPECT_EQ(withThunarAction(merged, "'/opt/sorvane' select %F"), merged);
    std::string moved = withThunarAction(merged, "'/usr/bin/sorvane' select %F");
    EXPECT_EQ(moved.find("/opt/sorvane"), std::string::npos);
    EXPECT_EQ(moved.find("sorvane-open-with"), moved.rfind("sorvane-open-with")) << "two actions of sorvane";
    // Taking it out gives the user's file back byte for byte.
    EXPECT_EQ(withoutThunarAction(merged), otherAction);
    EXPECT_EQ(withoutThunarAction(moved), otherAction);
    EXPECT_EQ(withoutThunarAction(otherAction), otherAction);
}

TEST(ThunarActions, ANewFileHoldsOnlySorvanesAction)
{
    std::string created = withThunarAction("", "'/opt/sorvane' select %F");
    EXPECT_EQ(created.rfind("<?xml", 0), 0u);
    EXPECT_NE(created.find("<name>Open with sorvane</name>"), std::string::npos);
    EXPECT_EQ(withoutThunarAction(created).find("<action>"), std::string::npos);
}

TEST(ThunarActions, AFileThatIsNotAnActionListIsRefused)
{
    for (const char* text : {"<actions><action></actions>", "<menu></menu>", "not xml at all"})
        EXPECT_THROW(withThunarAction(text, "x"), std::runtime_error) << text;
}

// Runs the integration and returns what it printed.
std::string integrate(const IntegrationFolders& folders, const std::filesystem::path& executable, bool remove,
                      int* code = nullptr)
{
    std::ostringstream out;
    std::ostringstream err;
    int result = runIntegration(folders, executable, remove, out, err);
    if (code)
        *code = result;
    return out.str();
}

TEST(Integrate, InstallsEachFileOnceAndSaysSo)
{
    TempFolder home;
    IntegrationFolders folders{home / "data", home / "config"};
    std::filesystem::create_directories(home / "config" / "Thunar");
    test::writeFile(thunarActionsFile(folders), otherAction);
    std::filesystem::path executable = "/opt/my apps/sorvane";

    std::string first = integrate(folders, executable, false);
    auto files = integrationFiles(folders, executable);
    for (const auto& file : files) {
        EXPECT_NE(first.find("installed " + file.path.string() + "\n"), std::string::npos) << first;
        struct stat info {};
        ::stat(file.path.c_str(), &info);
        EXPECT_EQ(info.st_mode & 0777, file.executable ? 0755u : 0644u) << file.path;
    }
    EXPECT_NE(first.find("updated " + thunarActionsFile(folders).string()), std::string::npos) << first;
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), long(files.size() + 1));
    // Every action runs `sorvane select` with the files.
    EXPECT_NE(readTextFile(folders.dataHome / "nemo/actions/sorvane.nemo_action")
                  .find("Exec=\"/opt/my apps/sorvane\" select %F"),
              std::string::npos);
    EXPECT_NE(readTextFile(thunarActionsFile(folders)).find("'/opt/my apps/sorvane' select %F"), std::string::npos);

    EXPECT_EQ(integrate(folders, executable, false), "") << "a second run changed something";

    std::string removed = integrate(folders, executable, true);
    for (const auto& file : files) {
        EXPECT_FALSE(std::filesystem::exists(file.path)) << file.path;
        EXPECT_NE(removed.find("removed " + file.path.string()), std::string::npos);
    }
    EXPECT_EQ(readTextFile(thunarActionsFile(folders)), otherAction) << "the user's Thunar actions changed";
    EXPECT_EQ(integrate(folders, executable, true), "") << "removing twice";
}

TEST(Integrate, LeavesABrokenThunarFileAlone)
{
    TempFolder home;
    IntegrationFolders folders{home / "data", home / "config"};
    std::filesystem::create_directories(home / "config" / "Thunar");
    test::writeFile(thunarActionsFile(folders), "<actions><action>");
    int code = 0;
    integrate(folders, "/opt/sorvane", false, &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(readTextFile(thunarActionsFile(folders)), "<actions><action>");
}

} // namespace
} // namespace sorvane
