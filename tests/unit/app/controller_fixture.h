/*
 * Fixture that wires a PaletteController through a MacBridge to an in-process messenger whose host
 * end is a ScriptedHost, posting through the Qt loop, and counts the controller's changed signals.
 * Tests fill host.selection, call handshake or select, then drive the controller and feed host
 * events through event or complete, each of which settles the loop before returning. Member order
 * matters: each member is built from the one declared above it.
 */
#pragma once

#include "app/bridge/mac_bridge.h"
#include "app/controller/palette_controller.h"
#include "app/registry/action_registry.h"
#include "channel/in_process_messenger.h"
#include "fixtures.h"
#include "qt_test_loop.h"
#include "scripted_host.h"

#include <gtest/gtest.h>

namespace sorvane::test {

// A controller on a real channel whose host end is scripted.
class ControllerTest : public ::testing::Test {
protected:
    ControllerTest()
    {
        QObject::connect(&controller, &app::PaletteController::changed, [this] { ++notifications; });
    }

    // Runs the handshake with the host's current selection and waits for its reply to land.
    void handshake()
    {
        // The wait is for a changed signal after initialize, so a reply that never lands fails the
        // assertion instead of hanging the test.
        int before = notifications;
        controller.initialize();
        ASSERT_TRUE(runUntil([&] { return notifications > before; }));
        settle();
    }

    void select(channel::List files, channel::List tools = {})
    {
        // Both keys are overwritten, so a call without tools clears the tools of an earlier
        // selection.
        host.selection["files"] = std::move(files);
        host.selection["tools"] = std::move(tools);
        handshake();
    }

    // Sends an event and waits until the controller has handled it.
    void event(const std::string& type, channel::Map payload = {}, std::int64_t version = 1)
    {
        host.sendEvent(type, std::move(payload), version);
        settle();
    }

    void complete(std::size_t job, const std::string& status, channel::List outputs = {})
    {
        // job is a position in controller.jobs(), not an id; the id sent to the controller is
        // looked up from that position.
        channel::Map payload{{"id", controller.jobs().at(job).id},
                             {"status", status},
                             {"outputs", std::move(outputs)},
                             {"seconds", 1.5}};
        // Any status but completed carries an error text: cancelled gets the cancellation line,
        // every other status the damaged-file line that the failed-job tests compare against.
        if (status != "completed")
            payload["error"] = status == "cancelled" ? "The conversion was cancelled." : "The file is damaged.";
        event("jobCompleted", std::move(payload));
    }

    const app::ConversionAction& native(const char* id) { return *app::registry::findNativeAction(id); }

    std::vector<app::JobStatus> statuses() const
    {
        std::vector<app::JobStatus> out;
        for (const auto& job : controller.jobs())
            out.push_back(job.status);
        return out;
    }

    channel::InProcessMessenger messenger{qtPoster()};
    ScriptedHost host{messenger.host()};
    app::MacBridge bridge{messenger.app()};
    app::PaletteController controller{bridge};
    int notifications = 0;
};

} // namespace sorvane::test
