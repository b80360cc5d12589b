#include "channel/in_process_messenger.h"
#include "channel/method_channel.h"
#include "support/test_loop.h"

#include <gtest/gtest.h>

namespace sorvane::channel {
namespace {

class MethodChannelTest : public testing::Test {
protected:
    test::TestLoop loop;
    InProcessMessenger messenger{loop.poster()};
    MethodChannel host{messenger.host(), "app.sorvane/bridge.v1"};
    MethodChannel app{messenger.app(), "app.sorvane/bridge.v1"};
};

TEST_F(MethodChannelTest, DeliversCallsAndRepliesThroughTheLoopOnly)
{
    std::vector<std::string> seen;
    host.setMethodCallHandler([&](const MethodCall& call, MethodReply reply) {
        seen.push_back(call.method);
        reply.success(Map{{"echo", call.arguments}});
    });
    std::optional<MethodResult> result;
    app.invokeMethod("ready", Map{{"x", 1}}, [&](MethodResult r) { result = std::move(r); });
    // Nothing happens inside the sender's call.
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(seen, std::vector<std::string>{"ready"});
    ASSERT_TRUE(result->isSuccess());
    EXPECT_EQ(result->value(), Value(Map{{"echo", Map{{"x", 1}}}}));
}

TEST_F(MethodChannelTest, AnswersEachCallOnce)
{
    host.setMethodCallHandler([](const MethodCall&, MethodReply reply) {
        reply.error("busy", "first");
        reply.success("second");
    });
    int replies = 0;
    std::optional<MethodResult> result;
    app.invokeMethod("startJob", Value(), [&](MethodResult r) {
        ++replies;
        result = std::move(r);
    });
    loop.runUntil([&] { return result.has_value(); });
    loop.runPending();
    EXPECT_EQ(replies, 1);
    ASSERT_TRUE(result->isError());
    EXPECT_EQ(result->error().message, "first");
}

TEST_F(MethodChannelTest, CallWithoutHandlerIsNotImplemented)
{
    std::optional<MethodResult> result;
    app.invokeMethod("anything", Value(), [&](MethodResult r) { result = std::move(r); });
    ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->isNotImplemented());
}

TEST_F(MethodChannelTest, MalformedBytesGetAnErrorReplyAndNeverReachTheHandler)
{
    bool reached = false;
    host.setMethodCallHandler([&](const MethodCall&, MethodReply reply) {
        reached = true;
        reply.success();
    });
    std::optional<MethodResult> result;
    messenger.app().send("app.sorvane/bridge.v1", Bytes{7, 200, 'x'},
                         [&](Bytes reply) { result = MethodCodec::decodeResult(reply); });
    ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(reached);
    ASSERT_TRUE(result->isError());
    EXPECT_EQ(result->error().code, "codec");
}

TEST_F(MethodChannelTest, EventsWithoutReplyCallbackAreDelivered)
{
    std::vector<Value> events;
    app.setMethodCallHandler([&](const MethodCall& call, MethodReply reply) {
        events.push_back(call.arguments);
        reply.success();
    });
    host.invokeMethod("event", Map{{"type", "openPalette"}});
    host.invokeMethod("event", Map{{"type", "settingsClosed"}});
    ASSERT_TRUE(loop.runUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events[0]["type"], Value("openPalette"));
    EXPECT_EQ(events[1]["type"], Value("settingsClosed"));
}

} // namespace
} // namespace sorvane::channel
