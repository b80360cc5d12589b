/*
 * Tests drive the bridge from the UI end of the fixture's in-process channel. Each call() sends
 * one method and runs the loop until the reply arrives, and the palette and shell logs show which
 * desktop services the bridge touched. Method names must match exactly. Arguments of the wrong
 * shape are read as an empty map, or as absent keys, and a method fails only when it truly needs
 * what is missing. Events reach the UI only after "ready". While a file or folder chooser is open,
 * the palette's dismissal is suspended.
 */
#include "bridge_fixture.h"

namespace sorvane::test {
namespace {

using channel::List;
using channel::Map;
using channel::Value;

using BridgeDispatch = BridgeFixture;

TEST_F(BridgeDispatch, RegistersTheStoredShortcutOnceAtStart)
{
    // Creating the bridge registers the shortcut exactly once. Nothing is stored yet, so that
    // registration carries no key, even though the settings reply still reports "C".
    ASSERT_EQ(shell->registered.size(), 1u);
    EXPECT_FALSE(shell->registered[0].has_value());
}

TEST_F(BridgeDispatch, ReadyReturnsVersionStateAndSettings)
{
    // "ready" returns the whole starting state in one reply: the protocol version, the empty
    // selection with its prompt, and settings built from the recording shell's defaults (input
    // monitoring granted, accessibility not).
    auto r = call("ready");
    ASSERT_TRUE(r.isSuccess());
    const Value& v = r.value();
    EXPECT_EQ(v["version"], Value(1));
    EXPECT_EQ(v["files"], Value(List{}));
    EXPECT_EQ(v["message"], Value("Select a file in the file manager and use the shortcut, or drop it here."));
    EXPECT_EQ(v["formats"], Value(List{}));
    EXPECT_EQ(v["tools"], Value(List{}));
    EXPECT_EQ(v["settings"], Value(Map{
                                 {"permissions", Map{{"accessibility", false}, {"inputMonitoring", true}}},
                                 {"shortcutKey", "C"},
                                 {"shortcutStatus", "Control + Alt + C"},
                                 {"gesture", false},
                                 {"gestureStatus", "off"},
                                 {"loginStatus", "not registered"},
                             }));
    // After "ready" the bridge delivers events. Before it, they are dropped.
    EXPECT_TRUE(bridge->isReady());
}

TEST_F(BridgeDispatch, LoginStatusTexts)
{
    struct Row {
        LoginService::Status status;
        const char* text;
    };
    // Each of the five listed login statuses maps to one fixed text in the settings reply.
    for (auto row :
         {Row{LoginService::Status::notRegistered, "not registered"}, Row{LoginService::Status::enabled, "enabled"},
          Row{LoginService::Status::requiresApproval, "requires approval in Login Items"},
          Row{LoginService::Status::notFound, "app not installed / registration unavailable"},
          Row{LoginService::Status::unknown, "unknown"}}) {
        shell->loginStatus = row.status;
        EXPECT_EQ(call("settings").value()["loginStatus"], Value(row.text));
    }
}

TEST_F(BridgeDispatch, NonMapArgumentsReadAsEmptyMap)
{
    // A text in place of the argument map reads as an empty map. The presentation call falls back
    // to stage "home", no files and zero actions instead of failing.
    EXPECT_TRUE(call("presentation", Value("not a map")).isSuccess());
    ASSERT_EQ(palette->presented.size(), 1u);
    EXPECT_EQ(palette->presented[0], std::make_tuple(std::string("home"), false, std::int64_t{0}));

    // A list also reads as an empty map, but startJob needs an id, an action and inputs, so it
    // fails with the arguments error and null details.
    auto r = call("startJob", Value(List{Value("x")}));
    ASSERT_TRUE(r.isError());
    EXPECT_EQ(r.error().code, "arguments");
    EXPECT_EQ(r.error().message, "Missing conversion inputs.");
    EXPECT_TRUE(r.error().details.isNull());
}

TEST_F(BridgeDispatch, WrongKindKeysCountAsAbsent)
{
    // Each key of the wrong kind is dropped on its own. "hasFiles" as text reads as false and the
    // fractional actionCount as 0, while the valid stage still applies.
    call("presentation", Map{{"stage", "editor"}, {"hasFiles", "true"}, {"actionCount", 1.5}});
    EXPECT_EQ(palette->presented.back(), std::make_tuple(std::string("editor"), false, std::int64_t{0}));
    call("presentation", Map{{"stage", "finished"}, {"hasFiles", true}, {"actionCount", 9}});
    EXPECT_EQ(palette->presented.back(), std::make_tuple(std::string("finished"), true, std::int64_t{9}));

    // A numeric key reads as no key: the shortcut is registered again without one (a second
    // entry), and the reply still reports success.
    auto r = call("setShortcut", Map{{"key", 5}});
    ASSERT_TRUE(r.isSuccess());
    ASSERT_EQ(shell->registered.size(), 2u);
    EXPECT_FALSE(shell->registered[1].has_value());
    EXPECT_EQ(r.value()["success"], Value(true));

    // A text key is both registered and stored, so the next settings reply reports it.
    call("setShortcut", Map{{"key", "X"}});
    EXPECT_EQ(shell->registered.back(), std::optional<std::string>("X"));
    EXPECT_EQ(call("settings").value()["shortcutKey"], Value("X"));
}

TEST_F(BridgeDispatch, PathMethods)
{
    // copyPath joins every path with newlines, reveal keeps only absolute paths, and open acts on
    // the first absolute path. Traced: {"/a","b"} copies "/a\nb" but reveals only "/a";
    // {"rel","/first","/second"} opens only "/first"; {"rel"} reveals an empty list; copyPath with
    // no arguments copies "".
    Map paths{{"paths", List{"/a", "b"}}};
    EXPECT_TRUE(call("copyPath", paths).value().isNull());
    EXPECT_TRUE(call("reveal", paths).isSuccess());
    // An empty list opens nothing, which is why the opened log ends with a single path.
    EXPECT_TRUE(call("open", Map{{"paths", List{}}}).value().isNull());
    call("open", Map{{"paths", List{"rel", "/first", "/second"}}});
    call("reveal", Map{{"paths", List{"rel"}}});
    call("copyPath", Map{{"paths", List{"/only"}}});
    call("copyPath", Value());

    EXPECT_EQ(shell->clipboard, (std::vector<std::string>{"/a\nb", "/only", ""}));
    ASSERT_EQ(shell->revealed.size(), 2u);
    EXPECT_EQ(shell->revealed[0], std::vector<std::filesystem::path>{"/a"});
    EXPECT_TRUE(shell->revealed[1].empty()); // an empty selection is still handed on
    EXPECT_EQ(shell->opened, std::vector<std::filesystem::path>{"/first"});
}

TEST_F(BridgeDispatch, AnOpenThatFindsNoApplicationTellsTheUser)
{
    // The desktop has no application for the file: the screen that offered "Open" shows why.
    shell->openFailure = "No application is set to open notes.xyz. Choose one in your desktop\u2019s settings, or use "
                         "Show in Folder.";
    // The shell's failure text comes back as an "open" error, with the text unchanged as its
    // message.
    auto r = call("open", Map{{"paths", List{"/files/notes.xyz"}}});
    ASSERT_TRUE(r.isError());
    EXPECT_EQ(r.error().code, "open");
    EXPECT_EQ(r.error().message, *shell->openFailure);
}

TEST_F(BridgeDispatch, UnknownMethodsAreNotImplemented)
{
    // Lookup is exact: a differently cased name, an unknown name or the empty string is not
    // implemented.
    for (const char* name : {"Ready", "startjob", "nothing", ""})
        EXPECT_TRUE(call(name).isNotImplemented()) << name;
}

TEST_F(BridgeDispatch, HideOrdersOutAndReactivatesThePreviousApp)
{
    EXPECT_TRUE(call("hide").value().isNull());
    // The palette is ordered out before focus goes back to the previous application, in that
    // order.
    EXPECT_EQ(palette->calls, (std::vector<std::string>{"orderOut", "activatePreviousApp"}));
}

TEST_F(BridgeDispatch, PermissionsAndAnchoring)
{
    // Asking for file anchoring makes one accessibility request and replies with the settings map.
    auto r = call("requestFileAnchoring");
    EXPECT_EQ(shell->accessibilityRequests, 1);
    EXPECT_EQ(r.value()["shortcutKey"], Value("C"));
    EXPECT_TRUE(call("openPermission", Map{{"section", "accessibility"}}).value().isNull());
    // Without a section the request still reaches the shell, with an empty section name.
    call("openPermission", Value());
    EXPECT_EQ(shell->permissionSections, (std::vector<std::string>{"accessibility", ""}));
}

TEST_F(BridgeDispatch, SetLoginReportsTheSystemError)
{
    auto ok = call("setLogin", Map{{"enabled", true}});
    EXPECT_EQ(ok.value()["loginStatus"], Value("enabled"));

    // With a system error set, the reply is a "login" error: a fixed hint followed by the error's
    // own message.
    shell->loginError = std::make_error_code(std::errc::operation_not_permitted);
    // "yes" is not a bool, so it reads as false. That is why the second login call records false.
    auto r = call("setLogin", Map{{"enabled", "yes"}});
    ASSERT_TRUE(r.isError());
    EXPECT_EQ(r.error().code, "login");
    EXPECT_EQ(r.error().message,
              "Launch at login could not be changed. Check that ~/.config/autostart can be written. " +
                  std::make_error_code(std::errc::operation_not_permitted).message());
    EXPECT_EQ(shell->loginCalls, (std::vector<bool>{true, false}));
}

TEST_F(BridgeDispatch, SetGestureSendsPermissionStateChanged)
{
    // "ready" comes first, or the permissionStateChanged event would be dropped.
    call("ready");
    auto r = call("setGesture", Map{{"enabled", true}});
    EXPECT_EQ(r.value()["gesture"], Value(true));
    // Events are posted to the loop, so the change appears only after pending work runs.
    loop.runPending();
    auto changed = eventsOfType("permissionStateChanged");
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0]["gesture"], Value(true));
    EXPECT_EQ(changed[0]["version"], Value(1));
    // No arguments reads as enabled false, the second recorded gesture call.
    call("setGesture", Value());
    EXPECT_EQ(shell->gestureCalls, (std::vector<bool>{true, false}));
}

TEST_F(BridgeDispatch, EventsBeforeReadyAreDroppedAndEveryEventHasTheEnvelope)
{
    // Both triggers fire before "ready". Their events are dropped, not queued, so nothing arrives
    // even after the loop runs.
    palette->onSettingsDismissed();
    shell->gestureTrigger();
    loop.runPending();
    EXPECT_TRUE(events.empty());

    call("ready");
    palette->onSettingsDismissed();
    loop.runPending();
    ASSERT_EQ(events.size(), 1u);
    // Every event carries the version and its type. settingsClosed carries nothing else.
    EXPECT_EQ(events[0], Value(Map{{"version", 1}, {"type", "settingsClosed"}}));
}

TEST_F(BridgeDispatch, ChooseFilesSuspendsDismissalUntilTheChooserCloses)
{
    call("ready");
    std::optional<channel::MethodResult> reply;
    // invokeMethod is used directly because the bridge replies only once the chooser's completion
    // is run.
    ui.invokeMethod("chooseFiles", Value(), [&](channel::MethodResult r) { reply = std::move(r); });
    // Once the shell holds the completion, the chooser is open: dismissal is suspended and no
    // reply has been sent.
    ASSERT_TRUE(loop.runUntil([&] { return static_cast<bool>(shell->filesCompletion); }));
    EXPECT_TRUE(palette->suspends);
    EXPECT_FALSE(reply.has_value());

    // Completing with one file replies null and lifts the suspension. The single show of the
    // palette happened with suspension off. The chosen file then becomes the selection, so after
    // settling there is a cleared event followed by the result holding one file.
    shell->filesCompletion(std::vector<std::filesystem::path>{"/tmp/one.pdf"});
    ASSERT_TRUE(loop.runUntil([&] { return reply.has_value(); }));
    EXPECT_TRUE(reply->value().isNull());
    EXPECT_FALSE(palette->suspends);
    EXPECT_EQ(palette->suspendsAtShow, std::vector<bool>{false});
    settle();
    auto resolved = eventsOfType("selectionResolved");
    ASSERT_EQ(resolved.size(), 2u);
    EXPECT_EQ(resolved[1]["files"].asList().size(), 1u);
}

TEST_F(BridgeDispatch, ChooseFolderRepliesWithThePathOrNull)
{
    std::optional<channel::MethodResult> reply;
    ui.invokeMethod("chooseFolder", Value(), [&](channel::MethodResult r) { reply = std::move(r); });
    ASSERT_TRUE(loop.runUntil([&] { return static_cast<bool>(shell->folderCompletion); }));
    EXPECT_TRUE(palette->suspends);
    // A path containing a space comes back as the same text.
    shell->folderCompletion(std::filesystem::path("/home/me/Out put"));
    ASSERT_TRUE(loop.runUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->value(), Value("/home/me/Out put"));
    EXPECT_FALSE(palette->suspends);

    reply.reset();
    ui.invokeMethod("chooseFolder", Value(), [&](channel::MethodResult r) { reply = std::move(r); });
    loop.runUntil([&] { return palette->suspends; });
    // A chooser closed without a choice replies null.
    shell->folderCompletion(std::nullopt);
    ASSERT_TRUE(loop.runUntil([&] { return reply.has_value(); }));
    EXPECT_TRUE(reply->value().isNull());
}

TEST_F(BridgeDispatch, CallsAfterTheBridgeIsGoneAreIgnored)
{
    bridge.reset();
    std::optional<channel::MethodResult> reply;
    ui.invokeMethod("ready", Value(), [&](channel::MethodResult r) { reply = std::move(r); });
    // The not-implemented reply reaches the UI only after the loop runs the posted work.
    loop.runPending();
    // The handler was removed with the bridge: the call is answered as not implemented.
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->isNotImplemented());
    // The fixture's teardown expects a live bridge.
    replaceBridge(std::make_unique<RecordingEngine>(engine));
}

} // namespace
} // namespace sorvane::test
