/*
 * Tests jobsFinished. While the palette is hidden, the bridge turns the reported summary, body and
 * paths into a desktop notification with "Show in Folder" and "Open" buttons that act on the
 * absolute result paths. While the palette is shown, or when no summary is given, nothing is sent.
 * The shell log keeps each notification's handler, and the tests call it with a button key as the
 * desktop would, including after the bridge is gone.
 */
#include "bridge_fixture.h"

#include "channel/path_value.h"

namespace sorvane::test {
namespace {

using channel::List;
using channel::Map;
using channel::Value;

using BridgeNotices = BridgeFixture;

// The end of a run as the palette reports it: two results, one of them with a name that is not
// UTF-8 (its path travels as bytes), and a relative path that no button may act on.
Map finishedRun()
{
    // pathValue sends the name with the non-UTF-8 byte in its bytes form. The relative entry is
    // left out of what the buttons act on.
    return Map{{"summary", "Ready for what\u2019s next."},
               {"body", "2 files \u00B7 1 completed. Your originals are preserved."},
               {"paths", List{"/files/[draft] 100%-page-1.png", channel::pathValue("/files/caf\xe9-page-2.png"),
                              "relative.png"}}};
}

TEST_F(BridgeNotices, AHiddenPaletteGetsANotificationWhoseButtonsRevealAndOpen)
{
    // A notification is sent only while the palette is hidden.
    palette->shown = false;
    EXPECT_TRUE(call("jobsFinished", finishedRun()).value().isNull());

    ASSERT_EQ(shell->notifications.size(), 1u);
    const NotificationService::Notification& told = shell->notifications[0];
    EXPECT_EQ(told.summary, "Ready for what\u2019s next.");
    EXPECT_EQ(told.body, "2 files \u00B7 1 completed. Your originals are preserved.");
    using Actions = std::vector<std::pair<std::string, std::string>>;
    // Both buttons are offered because at least one absolute result exists. Their keys are
    // "reveal" and "open".
    EXPECT_EQ(told.actions, (Actions{{"reveal", "Show in Folder"}, {"open", "Open"}}));

    const std::vector<std::filesystem::path> results{"/files/[draft] 100%-page-1.png", "/files/caf\xe9-page-2.png"};
    // Reveal takes both absolute results in order. The bytes path comes back as the same path, and
    // "relative.png" is left out.
    shell->notificationHandlers[0]("reveal");
    ASSERT_EQ(shell->revealed.size(), 1u);
    EXPECT_EQ(shell->revealed[0], results);
    // "Open" opens the first result, as the finished screen's button does.
    shell->notificationHandlers[0]("open");
    EXPECT_EQ(shell->opened, std::vector<std::filesystem::path>{results.front()});
    // A key the notification never offered does nothing.
    shell->notificationHandlers[0]("default");
    EXPECT_EQ(shell->revealed.size(), 1u);
    EXPECT_EQ(shell->opened.size(), 1u);
}

TEST_F(BridgeNotices, NothingIsToldWhileThePaletteIsOnScreen)
{
    palette->shown = true;
    EXPECT_TRUE(call("jobsFinished", finishedRun()).value().isNull());
    EXPECT_TRUE(shell->notifications.empty());
}

TEST_F(BridgeNotices, AFailedRunHasItsTextAndNoButtonsWithoutResults)
{
    palette->shown = false;
    // The body passes through unchanged, newline included.
    const std::string body =
        "0 completed \u00B7 1 failed. Your originals are preserved.\nThis PDF is locked. Unlock it in a "
        "PDF editor, then try again.";
    call("jobsFinished", Map{{"summary", "A little attention needed."}, {"body", body}, {"paths", List{}}});
    ASSERT_EQ(shell->notifications.size(), 1u);
    EXPECT_EQ(shell->notifications[0].summary, "A little attention needed.");
    EXPECT_EQ(shell->notifications[0].body, body);
    // With no paths, no buttons are offered.
    EXPECT_TRUE(shell->notifications[0].actions.empty());
}

TEST_F(BridgeNotices, AnOpenThatFindsNoApplicationSaysSoInANotification)
{
    palette->shown = false;
    shell->openFailure = "No application is set to open notes.xyz. Choose one for this kind of file in your "
                         "desktop\u2019s settings, or use Show in Folder.";
    call("jobsFinished",
         Map{{"summary", "Ready for what\u2019s next."}, {"body", "1 file"}, {"paths", List{"/files/notes.xyz"}}});
    ASSERT_EQ(shell->notificationHandlers.size(), 1u);
    // When opening fails, the shell's text goes out as a second notification, without buttons.
    shell->notificationHandlers[0]("open");
    ASSERT_EQ(shell->notifications.size(), 2u);
    EXPECT_EQ(shell->notifications[1].body, *shell->openFailure);
    EXPECT_TRUE(shell->notifications[1].actions.empty());
}

TEST_F(BridgeNotices, AButtonChosenAfterTheBridgeIsGoneDoesNothing)
{
    palette->shown = false;
    call("jobsFinished", finishedRun());
    // The handler is copied before the bridge is reset, so it outlives the bridge. Calling it
    // afterwards must not reach the shell.
    auto handler = shell->notificationHandlers.at(0);
    bridge.reset();
    handler("reveal");
    EXPECT_TRUE(shell->revealed.empty());
    replaceBridge(std::make_unique<RecordingEngine>(engine)); // the fixture's teardown needs one
}

TEST_F(BridgeNotices, ARunWithoutASummaryIsNotTold)
{
    palette->shown = false;
    // A missing summary, or no map at all, sends nothing.
    call("jobsFinished", Map{{"body", "1 file"}});
    call("jobsFinished", Value());
    EXPECT_TRUE(shell->notifications.empty());
}

} // namespace
} // namespace sorvane::test
