/*
 * Tests the Linux desktop services. It covers which settings program opens a permission section on
 * each desktop and that it is launched, and reduce-motion and contrast read from the settings
 * portal and from KDE's config. It also covers the fallbacks used when a shortcut or gesture
 * cannot be installed, the texts shown to the user, and how many results are handed to a file
 * manager. The settings tests put executable scripts that log their arguments alone on PATH, so a
 * test sees only the programs it installs itself.
 */
#include "shell/desktop/desktop_entry.h"
#include "shell/desktop/desktop_permission_coordinator.h"
#include "shell/desktop/desktop_settings.h"
#include "shell/desktop/plain/unavailable_pointer_gesture.h"
#include "shell/desktop/plain/unavailable_shortcut_service.h"
#include "shell/desktop/qt_workspace_service.h"
#include "shell/desktop/shell_texts.h"

#include "support/fixtures.h"
#include "support/named_rows.h"
#include "support/temp_folder.h"

#include <QDBusVariant>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <sys/stat.h>

namespace sorvane {
namespace {

using test::TempFolder;

// Sets an environment variable while it lives.
class ScopedEnvironment {
public:
    // Saves any current value so the destructor can restore it, or unset the variable when there
    // was none; the final setenv argument of 1 overwrites an existing value.
    ScopedEnvironment(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    // Empty when the variable was unset at construction, which tells the destructor to unset it.
    std::optional<std::string> old_;
};

// A folder of stand-in settings programs that record their arguments, alone on PATH: the
// machine's own settings programs (a desktop's, installed for other tests) do not count.
class SettingsPrograms {
public:
    // folder_ is declared before path_, so the folder exists before PATH points at it, and PATH is
    // restored before the folder is removed.
    explicit SettingsPrograms(std::initializer_list<const char*> programs) : path_("PATH", folder_.path().string())
    {
        for (const char* program : programs) {
            // Each script overwrites the shared log with one line holding its own full path and
            // its arguments, then is made executable with 0755.
            auto script = test::writeFile(folder_ / program, "#!/bin/sh\necho \"$0 $*\" > '" + log().string() + "'\n");
            ::chmod(script.c_str(), 0755);
        }
    }
    // Every script writes to this same file, so the log holds only the most recent run.
    std::filesystem::path log() const { return folder_ / "ran"; }

private:
    TempFolder folder_;
    ScopedEnvironment path_;
};

// One row of the table: the desktop string, the settings section, and the program expected as the
// command's first argument.
struct SettingsRow {
    const char* name;
    const char* desktop;
    const char* section;
    const char* program; // nothing: no settings to open
};

// Lets gtest name a failing row by its name field instead of dumping the struct's bytes.
void PrintTo(const SettingsRow& row, std::ostream* out)
{
    *out << row.name;
}

class SettingsCommandTable : public testing::TestWithParam<SettingsRow> {};

TEST_P(SettingsCommandTable, OpensTheDesktopsOwnSettingsWhereItHasThem)
{
    // Only these two programs are on PATH, so a desktop whose own program is absent, as on the
    // XFCE row, is expected to get no command.
    SettingsPrograms installed{"gnome-control-center", "systemsettings"};
    const SettingsRow& row = GetParam();
    auto* command = DesktopPermissionCoordinator::commandFor(row.section, row.desktop);
    if (!row.program) {
        EXPECT_EQ(command, nullptr);
        return;
    }
    ASSERT_NE(command, nullptr);
    // Only the program name is checked here; the section argument it is given is checked by the
    // next test.
    EXPECT_EQ(command->arguments.front(), row.program);
}

// The ubuntu:GNOME row checks that a colon-separated desktop list still matches a known desktop,
// and the last three rows that a section with no known setting gets no command.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsCommandTable,
    testing::Values(SettingsRow{"GNOME_accessibility", "GNOME", "Accessibility", "gnome-control-center"},
                    SettingsRow{"Ubuntus_GNOME", "ubuntu:GNOME", "Accessibility", "gnome-control-center"},
                    SettingsRow{"KDE_accessibility", "KDE", "Accessibility", "systemsettings"},
                    SettingsRow{"XFCE_without_its_program", "XFCE", "Accessibility", nullptr},
                    SettingsRow{"an_unknown_desktop", "Hyprland", "Accessibility", nullptr},
                    SettingsRow{"input_monitoring_has_no_setting", "GNOME", "InputMonitoring", nullptr},
                    SettingsRow{"automation_has_no_setting", "KDE", "Automation", nullptr},
                    SettingsRow{"a_section_not_in_the_table", "GNOME", "Camera", nullptr}),
    test::RowName());

TEST(DesktopPermissionCoordinator, OpensTheSectionAndListsWhatCanBeOpened)
{
    SettingsPrograms installed{"gnome-control-center"};
    ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "GNOME");
    DesktopSettings settings;
    DesktopPermissionCoordinator permissions(settings, [] { return true; });
    // With only one program installed, Accessibility is expected to be the single openable
    // section, input monitoring to report true and automation to carry its fixed text.
    channel::Value state(permissions.state());
    EXPECT_EQ(state["openableSections"], channel::Value(channel::List{std::string("Accessibility")}));
    EXPECT_EQ(state["inputMonitoring"], channel::Value(true));
    EXPECT_EQ(state["automation"], channel::Value(std::string(texts::automation)));
    permissions.open("Accessibility");
    // The program runs on its own; the shell creates its log before writing the line.
    auto ran = [&] {
        return std::filesystem::exists(installed.log()) &&
               readTextFile(installed.log()).find('\n') != std::string::npos;
    };
    // Polls every 10 ms for up to about 10 seconds, since open does not wait for the program to
    // finish.
    for (int i = 0; i < 1000 && !ran(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(ran()) << "the settings program did not run";
    // The logged line starts with the script's full path, so the search finds the name followed by
    // the section argument it received.
    EXPECT_NE(readTextFile(installed.log()).find("gnome-control-center universal-access"), std::string::npos);
}

TEST(DesktopSettings, FollowsThePortalsAnimationAndContrastSettings)
{
    DesktopSettings settings;
    // A plain bool is accepted as well as the nested variant below; animations enabled is expected
    // to mean no reduced motion.
    settings.setPortalValue(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), true);
    EXPECT_FALSE(settings.reduceMotion());
    // The portal's Read answers with a variant inside a variant.
    settings.setPortalValue(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                            QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(false)))));
    EXPECT_TRUE(settings.reduceMotion());
    EXPECT_FALSE(settings.reduceTransparency());
    // A contrast value of 1, passed as an unsigned int, is expected to turn reduced transparency
    // on.
    settings.setPortalValue(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"), 1u);
    EXPECT_TRUE(settings.reduceTransparency());
}

TEST(DesktopSettings, ReadsKdesAnimationSpeed)
{
    TempFolder config;
    // Rewrites the same kdeglobals file on each call and returns its path as a QString.
    auto kdeglobals = [&](const std::string& text) {
        return QString::fromStdString(test::writeFile(config / "kdeglobals", text).string());
    };
    // Only a factor of 0 is expected to mean animations are off; 0.5, a file without the key and
    // an empty path all leave them on.
    EXPECT_TRUE(kdeAnimationsOff(kdeglobals("[KDE]\nAnimationDurationFactor=0\n")));
    EXPECT_FALSE(kdeAnimationsOff(kdeglobals("[KDE]\nAnimationDurationFactor=0.5\n")));
    EXPECT_FALSE(kdeAnimationsOff(kdeglobals("[General]\nColorScheme=Breeze\n")));
    EXPECT_FALSE(kdeAnimationsOff(QString()));
}

TEST(UnavailableServices, SayWhyAndKeepTheChosenKey)
{
    std::string stored;
    // The callback records whatever key the service stores; registering always fails, yet the
    // first new key is expected to be kept and stored.
    UnavailableShortcutService shortcut(std::string("K"), [&](const std::string& key) { stored = key; });
    EXPECT_EQ(shortcut.key(), "K");
    EXPECT_FALSE(shortcut.registerKey(std::string("X")));
    EXPECT_EQ(shortcut.key(), "X");
    EXPECT_EQ(stored, "X");
    // A later failed registration with Z is expected to leave X in place and to report that the
    // desktop must bind the shortcut.
    EXPECT_FALSE(shortcut.registerKey(std::string("Z")));
    EXPECT_EQ(shortcut.key(), "X");
    EXPECT_EQ(shortcut.status(), texts::shortcutNeedsDesktopBinding);

    // Enabling is expected to fail; the status reads off before the attempt and the reason given
    // at construction after it.
    UnavailablePointerGesture gesture(texts::gestureUnavailableOnWayland);
    EXPECT_EQ(gesture.status(), texts::gestureOff);
    EXPECT_FALSE(gesture.setEnabled(true));
    EXPECT_FALSE(gesture.enabled());
    EXPECT_EQ(gesture.status(), texts::gestureUnavailableOnWayland);
}

TEST(ShellTexts, SpeakLinux)
{
    // Words of the other platform that must not reach a Linux user.
    const char* const foreign[] = {"Finder",
                                   "System Settings",
                                   "menu bar",
                                   "Control\u2013Option",
                                   "Control-Option",
                                   "\u2318",
                                   "\u2303",
                                   "\u2325",
                                   "Mac",
                                   "Apple",
                                   "Privacy & Security",
                                   "Input Monitoring"};
    // Every text the shell can show, formatted ones included, is checked against every foreign
    // word.
    const std::string shown[] = {texts::shortcutNotRegistered,
                                 texts::shortcutRegistered("C"),
                                 texts::shortcutUnavailable("X", 10),
                                 texts::shortcutNeedsDesktopBinding,
                                 texts::gestureOff,
                                 texts::gestureOn,
                                 texts::gestureUnavailable,
                                 texts::gestureUnavailableOnWayland,
                                 texts::automation,
                                 texts::selectionUnavailable};
    for (const auto& text : shown)
        for (const char* word : foreign)
            EXPECT_EQ(text.find(word), std::string::npos) << text << " says " << word;
    // Pins the exact format: the letter gets a Ctrl+Alt+ prefix and the number follows in
    // parentheses.
    EXPECT_EQ(texts::shortcutUnavailable("X", 10),
              "Ctrl+Alt+X unavailable (10). Choose another shortcut; the tray icon still works.");
}

TEST(QtWorkspaceService, ShowsManyResultsInOneFileManagerWindow)
{
    std::vector<std::filesystem::path> pages;
    for (int i = 1; i <= 17; ++i)
        pages.emplace_back("/files/report-page-" + std::to_string(i) + ".png");
    // Thunar opens a window per item: it is shown the first result only.
    EXPECT_EQ(QtWorkspaceService::itemsToShow(pages, "thunar"), std::vector<std::filesystem::path>{pages.front()});
    // File managers that select every item in one window get them all; one result stays one.
    EXPECT_EQ(QtWorkspaceService::itemsToShow(pages, "nautilus"), pages);
    EXPECT_EQ(QtWorkspaceService::itemsToShow({pages.front()}, "thunar"),
              std::vector<std::filesystem::path>{pages.front()});
}

} // namespace
} // namespace sorvane
