/*
 * A test fixture that builds a Bridge on an in-process messenger with recording desktop services.
 * Those services write into the shared palette and shell logs and follow the engine script, which
 * tests read and steer. The test plays the UI through the ui channel: call() sends a method and
 * runs the loop until the reply, and every "event" the bridge sends is kept in events. On teardown
 * the fixture releases any held engine work, drains the bridge's worker and then the loop. A test
 * that drops the bridge must therefore create a new one before it ends.
 */
#pragma once

#include "recording_services.h"
#include "support/test_loop.h"

#include <gtest/gtest.h>

namespace sorvane::test {

// A bridge on a real in-process channel, with the UI side played by the test.
class BridgeFixture : public testing::Test {
protected:
    BridgeFixture()
    {
        replaceBridge(std::make_unique<RecordingEngine>(engine));
        // The UI side answers every call from the bridge with success and keeps only the arguments
        // of "event" calls.
        ui.setMethodCallHandler([this](const channel::MethodCall& call, channel::MethodReply reply) {
            if (call.method == "event")
                events.push_back(call.arguments);
            reply.success();
        });
    }

    ~BridgeFixture() override
    {
        // The holds are lifted before draining, so drain does not wait on a run or an inspection
        // the test left held.
        engine->holdRuns = false;
        engine->holdInspection = false;
        // This needs a live bridge. A null one here would be dereferenced.
        bridge->worker().drain();
        loop.runPending();
    }

    // Drops the current bridge (its UI has not called "ready" yet) and creates a new one with the
    // recording desktop services and the given engine.
    void replaceBridge(std::unique_ptr<EngineService> engineService)
    {
        // The old bridge goes first, so only one bridge exists at a time on the shared channel.
        bridge.reset();
        BridgeServices services;
        // Every service writes into the same shared logs, so a replaced bridge reports to the
        // objects the test already holds.
        services.palette = std::make_shared<RecordingPalette>(palette);
        services.shortcut = std::make_unique<RecordingShortcut>(shell);
        services.gesture = std::make_unique<RecordingGesture>(shell);
        services.permissions = std::make_unique<RecordingPermissions>(shell);
        services.login = std::make_unique<RecordingLogin>(shell);
        services.finder = std::make_unique<RecordingFinder>(shell);
        services.workspace = std::make_unique<RecordingWorkspace>(shell);
        services.chooser = std::make_unique<RecordingChooser>(shell);
        services.notifications = std::make_unique<RecordingNotifications>(shell);
        services.engine = std::move(engineService);
        bridge = Bridge::create(std::move(services), messenger.host(), loop);
    }

    channel::MethodResult call(const std::string& method, channel::Value args = {})
    {
        std::optional<channel::MethodResult> result;
        ui.invokeMethod(method, std::move(args), [&](channel::MethodResult r) { result = std::move(r); });
        // If no reply comes, the test records a failure and returns a "test"/"no reply" error, so
        // callers still get a result to inspect.
        EXPECT_TRUE(loop.runUntil([&] { return result.has_value(); })) << "no reply to " << method;
        return result.value_or(channel::MethodResult::error("test", "no reply"));
    }

    // Lets queued work on the worker and the main loop settle.
    void settle()
    {
        // Several passes let work that one side queues for the other run in turn, for example an
        // inspection started from the loop, run on the worker, with its result posted back.
        for (int i = 0; i < 3; ++i) {
            bridge->worker().drain();
            loop.runPending();
        }
    }

    std::vector<std::string> eventTypes() const
    {
        std::vector<std::string> out;
        for (const auto& e : events)
            out.push_back(e["type"].isText() ? e["type"].asText() : "?");
        return out;
    }

    std::vector<channel::Value> eventsOfType(const std::string& type) const
    {
        std::vector<channel::Value> out;
        for (const auto& e : events)
            if (e["type"] == channel::Value(type))
                out.push_back(e);
        return out;
    }

    // Members are built in declaration order: loop, then messenger, then ui. They are destroyed in
    // reverse, so the bridge and events go before the channel, messenger and loop they use.
    std::shared_ptr<PaletteLog> palette = std::make_shared<PaletteLog>();
    std::shared_ptr<ShellLog> shell = std::make_shared<ShellLog>();
    std::shared_ptr<EngineScript> engine = std::make_shared<EngineScript>();
    TestLoop loop;
    channel::InProcessMessenger messenger{loop.poster()};
    channel::MethodChannel ui{messenger.app(), Bridge::channelName};
    std::shared_ptr<Bridge> bridge;
    std::vector<channel::Value> events;
};

} // namespace sorvane::test
