/*
 * Tests how requests from a second process, applied through applyInstanceRequest, act on a running
 * bridge. The fixture rebuilds the bridge with a real FileManagerSelectionService and recording
 * services for everything else, then calls ready. As a result, a select request reaches the
 * engine, the palette and the event stream through the real selection path. The tests cover a
 * plain select, a select that arrives while a job is running, and a quit that is deferred to the
 * event loop.
 */
#include "shell/desktop/file_manager_selection_service.h"
#include "shell/instance/instance_requests.h"

#include "unit/bridge/bridge_fixture.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace sorvane {
namespace {

using channel::List;
using channel::Map;

// A bridge whose file-manager selection is the real service, fed by `sorvane select`.
class InstanceRequests : public test::BridgeFixture {
protected:
    InstanceRequests()
    {
        // The fixture's default bridge is dropped first, so only the bridge built here is live.
        bridge.reset();
        auto finder = std::make_unique<FileManagerSelectionService>(nullptr, nullptr);
        // The raw pointer is taken before the unique_ptr is moved into services, so the tests can
        // still hand the service to applyInstanceRequest.
        selection = finder.get();
        BridgeServices services;
        services.palette = std::make_shared<test::RecordingPalette>(palette);
        services.shortcut = std::make_unique<test::RecordingShortcut>(shell);
        services.gesture = std::make_unique<test::RecordingGesture>(shell);
        services.permissions = std::make_unique<test::RecordingPermissions>(shell);
        services.login = std::make_unique<test::RecordingLogin>(shell);
        services.finder = std::move(finder);
        services.workspace = std::make_unique<test::RecordingWorkspace>(shell);
        services.chooser = std::make_unique<test::RecordingChooser>(shell);
        services.engine = std::make_unique<test::RecordingEngine>(engine);
        bridge = Bridge::create(std::move(services), messenger.host(), loop);
        call("ready");
    }

    void apply(InstanceRequest request)
    {
        // The quit callback only counts calls, so a test can see when the quit actually runs.
        applyInstanceRequest(request, *bridge, *selection, [this] { ++quits; });
    }

    std::vector<std::string> inspected()
    {
        // The engine records inspected paths under its mutex, so the copy is taken while holding
        // it.
        std::lock_guard lock(engine->mutex);
        return engine->inspected;
    }

    FileManagerSelectionService* selection = nullptr;
    int quits = 0;
};

TEST_F(InstanceRequests, SelectOpensThePaletteOnThoseFiles)
{
    apply({"select", {"Relatório.final.pdf"}, "/home/u"});
    settle();
    EXPECT_EQ(inspected(), std::vector<std::string>{"/home/u/Relatório.final.pdf"});
    EXPECT_EQ(palette->calls.back(), "show");
    auto resolved = eventsOfType("selectionResolved");
    ASSERT_FALSE(resolved.empty());
    EXPECT_EQ(resolved.back()["files"].asList().size(), 1u);
}

TEST_F(InstanceRequests, ASelectionDuringAJobIsDroppedNotKeptForLater)
{
    engine->holdRuns = true;
    ASSERT_TRUE(call("startJob", Map{{"id", "j"}, {"action", "pdf_png"}, {"inputs", List{"/tmp/a.pdf"}}}).isSuccess());
    // Polls every 2 ms for up to about a second until the held job reports that it is running.
    for (int i = 0; i < 500 && !engine->running; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(engine->running);
    std::size_t before = eventsOfType("selectionResolved").size();

    apply({"select", {"/late/b.pdf"}, "/"});
    EXPECT_EQ(palette->calls.back(), "show") << "the palette still shows with the running job";
    EXPECT_EQ(eventsOfType("selectionResolved").size(), before) << "the running job's selection changed";

    engine->holdRuns = false;
    ASSERT_TRUE(loop.runUntil([&] { return !eventsOfType("jobCompleted").empty(); }));
    // The next shortcut, long after: the dropped files do not come back.
    bridge->open(true, std::nullopt);
    settle();
    EXPECT_TRUE(inspected().empty()) << inspected().front();
    EXPECT_TRUE(eventsOfType("selectionResolved").back()["files"].asList().empty());
}

TEST_F(InstanceRequests, QuitIsLeftToTheEventLoop)
{
    apply({"quit", {}, "/"});
    EXPECT_EQ(quits, 0) << "the caller's answer must go out first";
    // Both the test loop and Qt's event queue are run, since the quit is expected to arrive
    // through one of them.
    loop.runPending();
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1);
}

} // namespace
} // namespace sorvane
