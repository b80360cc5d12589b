/*
 * Drives MacBridge against a ScriptedHost, with the two joined by an in-process messenger that
 * delivers through the Qt event loop. Each test calls through the bridge and spins the loop until
 * the callback has run. The tests check that replies become values, MethodCallError or
 * MethodMissingError, and that thumbnail sends its path, index and scale. They also check that
 * host events on "app.sorvane/bridge.v1" reach the listener only as an "event" call whose map has
 * the integer version 1.
 */
#include "app/bridge/mac_bridge.h"
#include "app/bridge/method_call_error.h"
#include "channel/in_process_messenger.h"
#include "qt_test_loop.h"
#include "scripted_host.h"

#include <gtest/gtest.h>

#include <optional>

namespace sorvane::app {
namespace {

using channel::Bytes;
using channel::List;
using channel::Map;
using channel::MethodResult;
using channel::Value;

class MacBridgeTest : public ::testing::Test {
protected:
    // Calls a method and waits for its outcome.
    CallOutcome call(const std::string& method, std::optional<Map> arguments = std::nullopt)
    {
        std::optional<CallOutcome> outcome;
        bridge.call(method, std::move(arguments), [&outcome](CallOutcome o) { outcome = std::move(o); });
        // If the wait gives up, the expectation fails and an empty success is returned, so the
        // caller does not read an empty optional.
        EXPECT_TRUE(test::runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(CallOutcome::success({}));
    }

    // Members are constructed in declaration order, so the messenger exists before host and bridge
    // attach to its two ends.
    channel::InProcessMessenger messenger{test::qtPoster()};
    test::ScriptedHost host{messenger.host()};
    MacBridge bridge{messenger.app()};
};

TEST_F(MacBridgeTest, RepliesBecomeValuesOrTypedFailures)
{
    EXPECT_EQ(call("settings").value()["shortcutKey"], Value("C"));

    host.respondWith("setLogin", MethodResult::error("login", "Launch at login could not be changed."));
    auto refused = call("setLogin", Map{{"enabled", true}});
    try {
        refused.value();
        ADD_FAILURE() << "an error reply must fail";
    } catch (const MethodCallError& e) {
        EXPECT_EQ(e.code(), "login");
        EXPECT_EQ(e.message(), "Launch at login could not be changed.");
    }
    // The host has no handler under this capitalised name, so the call fails as a missing method
    // rather than as a typed error.
    EXPECT_THROW(call("Settings").value(), MethodMissingError);
    // Absent arguments travel as null, which the host reads as an empty map.
    call("hide");
    // The host records null arguments for a call that was made without any.
    EXPECT_TRUE(host.callsOf("hide").at(0).arguments.isNull());
}

TEST_F(MacBridgeTest, ThumbnailAsksForOnePageAndReturnsItsBytes)
{
    host.respond("thumbnail", [](const channel::MethodCall& c, const channel::MethodReply& reply) {
        // Only index 2 succeeds. Index 9, used below, gets the error reply.
        if (c.arguments["index"] == Value(2))
            reply.success(Bytes{0x89, 'P', 'N', 'G'});
        else
            reply.error("preview", "The page could not be drawn.");
    });
    std::optional<CallOutcome> page;
    bridge.thumbnail("/home/user/a.pdf", 2, 2.0, [&page](CallOutcome o) { page = std::move(o); });
    ASSERT_TRUE(test::runUntil([&] { return page.has_value(); }));
    EXPECT_EQ(page->value(), Value(Bytes{0x89, 'P', 'N', 'G'}));
    // The screen's pixel ratio goes along, so that the host renders sharp pages for it.
    EXPECT_EQ(host.callsOf("thumbnail").at(0).arguments,
              Value(Map{{"path", "/home/user/a.pdf"}, {"index", 2}, {"scale", 2.0}}));

    page.reset();
    bridge.thumbnail("/home/user/a.pdf", 9, 1.0, [&page](CallOutcome o) { page = std::move(o); });
    ASSERT_TRUE(test::runUntil([&] { return page.has_value(); }));
    EXPECT_THROW(page->value(), MethodCallError);
}

TEST_F(MacBridgeTest, OnlyVersionOneEventsReachTheListener)
{
    std::vector<std::string> received;
    bridge.listen([&received](Map event) { received.push_back(event.at("type").asText()); });
    channel::MethodChannel hostChannel(messenger.host(), "app.sorvane/bridge.v1");
    std::vector<MethodResult> answers;
    auto record = [&answers](MethodResult r) { answers.push_back(std::move(r)); };
    // Of these six calls, only the last has the right method, a map payload and the integer
    // version 1. A double 1.0, version 2, a list payload and another method name are all dropped.
    hostChannel.invokeMethod("event", Map{{"type", "openPalette"}}, record);                   // no version
    hostChannel.invokeMethod("event", Map{{"type", "openPalette"}, {"version", 1.0}}, record); // not an integer
    hostChannel.invokeMethod("event", Map{{"type", "openPalette"}, {"version", 2}}, record);
    hostChannel.invokeMethod("event", List{}, record);
    hostChannel.invokeMethod("other", Map{{"type", "openPalette"}, {"version", 1}}, record);
    hostChannel.invokeMethod("event", Map{{"type", "settingsClosed"}, {"version", 1}}, record);
    ASSERT_TRUE(test::runUntil([&] { return answers.size() == 6; }));
    EXPECT_EQ(received, (std::vector<std::string>{"settingsClosed"}));
    // Every call is still answered with a null success, dropped ones included, so the host never
    // sees an error for them.
    for (const auto& answer : answers)
        EXPECT_TRUE(answer.isSuccess() && answer.value().isNull());
}

} // namespace
} // namespace sorvane::app
