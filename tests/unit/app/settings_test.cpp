/*
 * Tests the palette's settings screen against the scripted host. Each test shapes the host's
 * settings snapshot, opens the screen over a one-PDF selection, and reads labels and buttons by
 * object name. Clicks on the login, gesture and permission controls are checked in two ways: by
 * the arguments the host recorded, and by what the screen shows once the host has answered,
 * including when that answer is an error.
 */
#include "app/widgets/palette_button.h"
#include "view_fixture.h"

#include <QLabel>

namespace sorvane::app {
namespace {

using channel::Map;
using channel::MethodResult;
using channel::Value;
using test::ViewTest;

class SettingsTest : public ViewTest {
protected:
    // The selection has to be opened before settings can be shown. Waiting for the view to report
    // the settings screen, then settling, means widgets exist and show their texts before any test
    // reads them.
    void openSettings()
    {
        open({test::pdfMap("a.pdf")});
        controller().showSettings();
        ASSERT_TRUE(test::runUntil([&] { return paletteView().screen() == PaletteView::Screen::settings; }));
        test::settle();
    }

    // A label is looked up first, with a button of the same object name as fallback. "<missing>"
    // turns an absent widget into a failed comparison instead of a null dereference.
    QString text(const char* name)
    {
        auto* label = find<QLabel>(QString::fromLatin1(name));
        if (label)
            return label->text();
        auto* button = find<QAbstractButton>(QString::fromLatin1(name));
        return button ? button->text() : QStringLiteral("<missing>");
    }
};

// With both status keys removed, the shortcut line falls back to a checking text while the gesture
// line still reads Off. The permission line is built from the default empty permissions map.
TEST_F(SettingsTest, ASnapshotWithoutAShortcutStatusSaysItIsChecking)
{
    host.settings.erase("shortcutStatus");
    host.settings.erase("gestureStatus");
    openSettings();
    EXPECT_EQ(text("settings-shortcut-status"), QStringLiteral("Checking registration\u2026"));
    EXPECT_EQ(text("settings-gesture-status"), QStringLiteral("Off"));
    EXPECT_EQ(text("settings-permission-state"),
              QStringLiteral("Input Monitoring: not allowed \u00B7 Accessibility: not requested / not allowed"));
    EXPECT_EQ(text("settings-anchoring"), QStringLiteral("Allow file anchoring\u2026"));
}

TEST_F(SettingsTest, ALoginItemAwaitingApprovalCanBeEnabled)
{
    // A status that awaits approval counts as not enabled, so the button offers Enable, and
    // clicking sends enabled true.
    host.settings["loginStatus"] = "requires approval in Login Items";
    openSettings();
    EXPECT_EQ(text("settings-login"), QStringLiteral("Enable"));
    EXPECT_TRUE(text("settings-login-status").startsWith(QStringLiteral("Status: requires approval in Login Items.")));
    find<QAbstractButton>(QStringLiteral("settings-login"))->click();
    ASSERT_TRUE(test::runUntil([&] { return !host.callsOf("setLogin").empty(); }));
    EXPECT_EQ(host.callsOf("setLogin")[0].arguments, Value(Map{{"enabled", true}}));
}

TEST_F(SettingsTest, AFailedLoginChangeKeepsTheSnapshotAndShowsTheHostsMessage)
{
    host.settings["loginStatus"] = "enabled";
    // The host fails setLogin. The controller must therefore keep its "enabled" snapshot and the
    // button must still read Disable, while the host's error text is shown in the panel message.
    host.respondWith("setLogin", MethodResult::error("login", "Launch at login could not be changed."));
    openSettings();
    EXPECT_EQ(text("settings-login"), QStringLiteral("Disable"));
    find<QAbstractButton>(QStringLiteral("settings-login"))->click();
    // Waits for the controller to hold the message, then settles so the label is visible before it
    // is checked.
    ASSERT_TRUE(test::runUntil([&] { return !controller().message().empty(); }));
    test::settle();
    EXPECT_EQ(host.callsOf("setLogin")[0].arguments, Value(Map{{"enabled", false}}));
    EXPECT_EQ(controller().settings().at("loginStatus"), Value("enabled"));
    auto* message = find<QLabel>(QStringLiteral("panel-message"));
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("Launch at login could not be changed."));
    EXPECT_EQ(text("settings-login"), QStringLiteral("Disable"));
}

TEST_F(SettingsTest, ControlsCallTheHostAndShowWhatItReturns)
{
    openSettings();
    // The host snapshot changes only after the screen has opened. The checked state and status
    // checked below can therefore only come from the setGesture answer, which returns the host's
    // current settings map.
    host.settings["gesture"] = true;
    host.settings["gestureStatus"] = "Listening for Shift + right-click";
    find<QAbstractButton>(QStringLiteral("settings-gesture"))->click();
    ASSERT_TRUE(test::runUntil([&] { return !host.callsOf("setGesture").empty(); }));
    test::settle();
    EXPECT_EQ(host.callsOf("setGesture")[0].arguments, Value(Map{{"enabled", true}}));
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("settings-gesture"))->isChecked());
    EXPECT_EQ(text("settings-gesture-status"), QStringLiteral("Listening for Shift + right-click"));

    // The button's object name carries the section id, and that id is what the host receives as
    // "section".
    find<QAbstractButton>(QStringLiteral("settings-open-InputMonitoring"))->click();
    ASSERT_TRUE(test::runUntil([&] { return !host.callsOf("openPermission").empty(); }));
    EXPECT_EQ(host.callsOf("openPermission")[0].arguments, Value(Map{{"section", "InputMonitoring"}}));
}

} // namespace
} // namespace sorvane::app
