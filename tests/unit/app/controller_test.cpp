/*
 * Tests the controller outside job runs. They cover the ready handshake and how each failing or
 * malformed reply leaves it, and host events of another version. They also cover presentation
 * reports, menus and capabilities, the page editor's order and rotation rules, settings calls and
 * the destination folder. Each test sets the scripted host's selection, settings or replies, then
 * drives the controller and checks its state after the loop settles.
 */
#include "app/registry/action_registry.h"
#include "controller_fixture.h"

namespace sorvane::app {
namespace {

using channel::List;
using channel::Map;
using channel::MethodResult;
using channel::Value;
using test::ControllerTest;
using test::imageMap;
using test::pdfMap;

TEST_F(ControllerTest, HandshakeAppliesTheHostsSelectionAndSettings)
{
    host.selection["files"] = List{pdfMap("a.pdf")};
    host.selection["message"] = "";
    host.selection["tools"] = List{test::capabilityMap("tool.compress", "Compress")};
    // reduceTransparency is given as the text "true", and only a real boolean counts, so it reads
    // false.
    host.settings["permissions"] = Map{{"reduceMotion", true}, {"reduceTransparency", "true"}};
    handshake();
    ASSERT_EQ(controller.files().size(), 1u);
    EXPECT_EQ(controller.files()[0].path, "/home/user/Documents/a.pdf");
    EXPECT_EQ(controller.tools().size(), 1u);
    EXPECT_EQ(controller.stage(), PaletteStage::home);
    EXPECT_EQ(controller.message(), "");
    EXPECT_EQ(controller.settings().at("shortcutKey"), Value("C"));
    EXPECT_TRUE(controller.reduceMotion());
    EXPECT_FALSE(controller.reduceTransparency());
    EXPECT_EQ(controller.wheelActions().size(), 9u);
}

// Each row pairs a ready reply with the one message line the home screen must show.
struct HandshakeFailure {
    const char* name;
    MethodResult reply;
    std::string message;

    friend void PrintTo(const HandshakeFailure& row, std::ostream* out) { *out << row.name; }
};

class HandshakeFailureTest : public ControllerTest, public ::testing::WithParamInterface<HandshakeFailure> {};

TEST_P(HandshakeFailureTest, LeavesTheHomeScreenWithOneMessageLine)
{
    host.selection["files"] = List{pdfMap("a.pdf")};
    host.respondWith("ready", GetParam().reply);
    handshake();
    EXPECT_EQ(controller.message(), GetParam().message);
    EXPECT_EQ(controller.stage(), PaletteStage::home);
    // Whatever the failure, no files or settings are kept, even though the host's selection holds
    // a file.
    EXPECT_TRUE(controller.files().empty());
    EXPECT_TRUE(controller.settings().empty());
}

// Builds a ready payload with every key. Version, files and settings vary per row, so that each
// row breaks one of them.
Map readyReply(Value version, Value files = List{}, Value settings = Map{})
{
    return {{"version", std::move(version)},   {"files", std::move(files)}, {"message", "Hi."},
            {"settings", std::move(settings)}, {"formats", List{}},         {"tools", List{}}};
}

// Version must be the number 1: version 2, the text "1" and a null reply all give versionMessage.
// A host error shows its own text, or tryAgainMessage when the text is empty. notImplemented, null
// settings and a file map with only a path all give reopenMessage.
INSTANTIATE_TEST_SUITE_P(
    Replies, HandshakeFailureTest,
    ::testing::Values(
        HandshakeFailure{"VersionTwo", MethodResult::success(readyReply(2)), PaletteController::versionMessage},
        HandshakeFailure{"VersionAsText", MethodResult::success(readyReply("1")), PaletteController::versionMessage},
        HandshakeFailure{"NullReply", MethodResult::success(Value()), PaletteController::versionMessage},
        HandshakeFailure{"HostError", MethodResult::error("busy", "Try later."), "Try later."},
        HandshakeFailure{"HostErrorWithoutMessage", MethodResult::error("busy", ""),
                         PaletteController::tryAgainMessage},
        HandshakeFailure{"NotImplemented", MethodResult::notImplemented(), PaletteController::reopenMessage},
        HandshakeFailure{"SettingsMissing", MethodResult::success(readyReply(1, List{}, Value())),
                         PaletteController::reopenMessage},
        HandshakeFailure{"MalformedFile", MethodResult::success(readyReply(1, List{Map{{"path", "/a.pdf"}}})),
                         PaletteController::reopenMessage}),
    test::RowName());

TEST_F(ControllerTest, EventsOfAnotherVersionOrMalformedOnesAreIgnored)
{
    select({pdfMap("a.pdf")});
    // Version 2 on an event is ignored even though the payload itself is well formed.
    event("selectionResolved", {{"files", List{pdfMap("b.pdf")}}, {"message", ""}}, 2);
    EXPECT_EQ(controller.files().at(0).name, "a.pdf");
    // One bad file abandons the whole update.
    event("selectionResolved", {{"files", List{pdfMap("c.pdf"), Map{{"name", "d.pdf"}}}}, {"message", "x"}});
    EXPECT_EQ(controller.files().at(0).name, "a.pdf");
    // The message also stays what the handshake left, not the rejected event's "x".
    EXPECT_EQ(controller.message(), "Select a file in Finder and use the shortcut, or drop it here.");
    event("selectionResolved", {{"files", List{pdfMap("c.pdf")}}, {"message", "Ready."}});
    EXPECT_EQ(controller.files().at(0).name, "c.pdf");
    EXPECT_EQ(controller.message(), "Ready.");
}

TEST_F(ControllerTest, OpenPaletteAndPermissionEventsUpdateTheirState)
{
    handshake();
    event("openPalette", {{"reduceMotion", true}});
    EXPECT_TRUE(controller.reduceMotion());
    // Only a boolean reduceMotion counts; the text "yes" turns it off, not on.
    event("openPalette", {{"reduceMotion", "yes"}});
    EXPECT_FALSE(controller.reduceMotion());
    event("permissionStateChanged", {{"gesture", true}, {"gestureStatus", "Listening"}});
    // The event's gestureStatus is merged into the settings snapshot.
    EXPECT_EQ(controller.settings().at("gestureStatus"), Value("Listening"));
}

TEST_F(ControllerTest, SamePresentationKeyIsReportedOnce)
{
    select({pdfMap("a.pdf")});
    // select sends one presentation report with the stage, whether there are files, and the action
    // count.
    ASSERT_EQ(host.callsOf("presentation").size(), 1u);
    EXPECT_EQ(host.callsOf("presentation")[0].arguments,
              Value(Map{{"stage", "home"}, {"hasFiles", true}, {"actionCount", 8}}));
    // Neither a repeated notify nor this search changes stage, hasFiles or actionCount, so no
    // second report goes out; entering the catalog does send one.
    controller.notifyListeners();
    controller.search("png");
    test::settle();
    EXPECT_EQ(host.callsOf("presentation").size(), 1u);
    controller.showCatalog(true);
    test::settle();
    ASSERT_EQ(host.callsOf("presentation").size(), 2u);
    EXPECT_EQ(host.callsOf("presentation")[1].arguments["stage"], Value("catalog"));
}

TEST_F(ControllerTest, MenusOpenTheCatalogAndActionsResetTheirOptions)
{
    select({pdfMap("a.pdf")});
    controller.search("x");
    // A menu action opens the catalog in tools mode and clears the search query.
    controller.chooseAction(registry::toolsMenu());
    EXPECT_EQ(controller.stage(), PaletteStage::catalog);
    EXPECT_FALSE(controller.showingFormats());
    EXPECT_EQ(controller.query(), "");

    // Options changed before choosing are dropped, because choosing an action resets them to that
    // action's defaults.
    controller.updateOptions("quality", 0.5);
    controller.chooseAction(native("pdf_jpeg"));
    EXPECT_EQ(controller.stage(), PaletteStage::detail);
    EXPECT_EQ(controller.options(), (Map{{"quality", 0.9}, {"maxDimension", 1600}, {"range", ""}}));
    EXPECT_EQ(controller.action()->id, "pdf_jpeg");
}

TEST_F(ControllerTest, CapabilityWithoutNativeActionBecomesUniversalWithFieldDefaults)
{
    // bitrate appears twice, and the later field's default of 192 is the one that ends up in the
    // options.
    Map bitrate{{"key", "bitrate"}, {"label", "Bitrate"}, {"default", 128}, {"type", "number"}};
    Map again{{"key", "bitrate"}, {"label", "Bitrate"}, {"default", 192}, {"type", "number"}};
    Map mono{{"key", "mono"}, {"label", "Mono"}, {"default", false}, {"type", "bool"}};
    auto capability =
        FileCapability::fromMap(test::capabilityMap("convert.mp3", "MP3", {{"fields", List{bitrate, mono, again}}}));
    select({test::fileMap("clip.mov", "video", "00:12")});

    ASSERT_TRUE(controller.chooseCapability(capability));
    EXPECT_EQ(controller.stage(), PaletteStage::detail);
    EXPECT_EQ(controller.action()->id, "universal");
    ASSERT_TRUE(controller.selectedCapability());
    EXPECT_EQ(controller.selectedCapability()->id, "convert.mp3");
    // The options hold capabilityID plus each field's default under its key.
    EXPECT_EQ(controller.options(), (Map{{"capabilityID", "convert.mp3"}, {"bitrate", 192}, {"mono", false}}));
}

TEST_F(ControllerTest, CapabilityChoiceThatCannotRunChangesNothing)
{
    select({pdfMap("a.pdf")});
    auto unavailable = FileCapability::fromMap(test::capabilityMap("convert.docx", "Word", {{"available", false}}));
    auto unknownNative =
        FileCapability::fromMap(test::capabilityMap("tool.x", "X", {{"nativeAction", "no_such_action"}}));
    // An unavailable capability and one naming a native action that does not exist are both
    // refused, with no change of stage or action.
    EXPECT_FALSE(controller.chooseCapability(unavailable));
    EXPECT_FALSE(controller.chooseCapability(unknownNative));
    EXPECT_EQ(controller.stage(), PaletteStage::home);
    EXPECT_FALSE(controller.action());

    auto split = FileCapability::fromMap(test::capabilityMap("tool.split", "Split", {{"nativeAction", "split_pdf"}}));
    // A known nativeAction selects that action directly, and no capability stays selected.
    EXPECT_TRUE(controller.chooseCapability(split));
    EXPECT_EQ(controller.action()->id, "split_pdf");
    EXPECT_FALSE(controller.selectedCapability());
}

TEST_F(ControllerTest, PageEditorOperations)
{
    select({pdfMap("a.pdf", 3)});
    controller.chooseAction(native("edit_pdf"));
    EXPECT_EQ(controller.stage(), PaletteStage::editor);
    EXPECT_EQ(controller.pageOrder(), (std::vector<int>{0, 1, 2}));

    std::vector<int> degrees;
    // Four quarter turns wrap 270 back to 0 rather than reaching 360.
    for (int i = 0; i < 4; ++i) {
        controller.rotatePage(1);
        degrees.push_back(controller.rotations().at("1"));
    }
    EXPECT_EQ(degrees, (std::vector<int>{90, 180, 270, 0}));

    // Moving past either end, or moving a page that does not exist, leaves the order unchanged.
    controller.movePage(2, +1);
    controller.movePage(0, -1);
    controller.movePage(7, -1);
    EXPECT_EQ(controller.pageOrder(), (std::vector<int>{0, 1, 2}));
    // Moving page 0 two places later turns 0, 1, 2 into 1, 2, 0.
    controller.movePage(0, +2);
    EXPECT_EQ(controller.pageOrder(), (std::vector<int>{1, 2, 0}));

    // Removing pages 2 and then 1 from 1, 2, 0 leaves 0, and the last remaining page is kept.
    controller.removePage(2);
    controller.removePage(1);
    EXPECT_EQ(controller.pageOrder(), (std::vector<int>{0}));
    controller.removePage(0);
    EXPECT_EQ(controller.pageOrder(), (std::vector<int>{0}));
}

TEST_F(ControllerTest, EditPagesOfAnUnreadablePageCountHasNoPages)
{
    // When the file's detail is not a page count, the editor opens with no pages at all.
    select({test::fileMap("a.pdf", "pdf", "Locked PDF")});
    controller.chooseAction(native("edit_pdf"));
    EXPECT_EQ(controller.stage(), PaletteStage::editor);
    EXPECT_TRUE(controller.pageOrder().empty());
}

TEST_F(ControllerTest, SettingsCallsKeepTheLatestSnapshot)
{
    handshake();
    // host.settings is changed before the call so that the reply carries the new value. The
    // controller keeps that snapshot as it is, with no success key mixed in.
    host.settings["shortcutKey"] = "X";
    controller.updateSetting("setShortcut", Map{{"key", "X"}});
    test::runUntil([&] { return controller.settings().at("shortcutKey") == Value("X"); });
    EXPECT_EQ(controller.settings().count("success"), 0u);
    host.settings["gesture"] = true;
    controller.updateSetting("setGesture", Map{{"enabled", true}});
    test::runUntil([&] { return controller.settings().at("gesture") == Value(true); });
    EXPECT_EQ(host.callsOf("setGesture").at(0).arguments, Value(Map{{"enabled", true}}));

    // A failed setting call shows the host's error text as the message.
    host.respondWith("setLogin", MethodResult::error("login", "Launch at login could not be changed."));
    controller.updateSetting("setLogin", Map{{"enabled", true}});
    EXPECT_TRUE(test::runUntil([&] { return controller.message() == "Launch at login could not be changed."; }));

    controller.showSettings();
    test::runUntil([&] { return controller.stage() == PaletteStage::settings; });
    // settingsClosed from the host returns to home and clears that message.
    event("settingsClosed");
    EXPECT_EQ(controller.stage(), PaletteStage::home);
    EXPECT_EQ(controller.message(), "");
}

TEST_F(ControllerTest, ChosenFolderBecomesTheDestinationAndCancelRestoresBeside)
{
    handshake();
    host.respondWith("chooseFolder", MethodResult::success("/home/user/Out"));
    controller.chooseFolder();
    ASSERT_TRUE(test::runUntil([&] { return controller.destination().has_value(); }));
    EXPECT_EQ(*controller.destination(), "/home/user/Out");
    // A null reply, as when the folder dialog is dismissed, clears the destination back to none.
    host.respondWith("chooseFolder", MethodResult::success(Value()));
    controller.chooseFolder();
    ASSERT_TRUE(test::runUntil([&] { return !controller.destination().has_value(); }));
}

} // namespace
} // namespace sorvane::app
