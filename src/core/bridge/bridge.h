#pragma once

#include "channel/binary_messenger.h"
#include "channel/bridge_protocol.h"
#include "channel/method_channel.h"
#include "core/bridge/file_chooser_service.h"
#include "core/bridge/finder_selection_service.h"
#include "core/bridge/login_service.h"
#include "core/bridge/notification_service.h"
#include "core/bridge/palette_window_service.h"
#include "core/bridge/permission_coordinator.h"
#include "core/bridge/pointer_gesture_service.h"
#include "core/bridge/shortcut_service.h"
#include "core/bridge/workspace_service.h"
#include "core/dispatch/main_queue.h"
#include "core/dispatch/serial_queue.h"
#include "core/engine/engine_service.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvane {

class CancellationToken;

// The services the bridge owns; the palette service is shared with the application.
struct BridgeServices {
    std::shared_ptr<PaletteWindowService> palette;
    std::unique_ptr<ShortcutService> shortcut;
    std::unique_ptr<PointerGestureService> gesture;
    std::unique_ptr<PermissionCoordinator> permissions;
    std::unique_ptr<LoginService> login;
    std::unique_ptr<FinderSelectionService> finder;
    std::unique_ptr<WorkspaceService> workspace;
    std::unique_ptr<FileChooserService> chooser;
    std::unique_ptr<EngineService> engine;
    // Tells of finished jobs while the palette is hidden; none: nothing is told.
    std::unique_ptr<NotificationService> notifications;
};

// The host's end of the channel "app.sorvane/bridge.v1": dispatches the UI's calls, resolves
// selections, runs one job at a time on the worker and sends events once the UI is ready.
// Lives on the main thread; created with create() so that hooks can hold it weakly.
class Bridge : public std::enable_shared_from_this<Bridge> {
public:
    static constexpr const char* channelName = channel::bridge::channelName;
    static constexpr std::int64_t protocolVersion = channel::bridge::protocolVersion;
    static constexpr std::size_t maxSelection = 100;
    static constexpr const char* initialMessage =
        "Select a file in the file manager and use the shortcut, or drop it here.";
    static constexpr const char* emptyMessage = "Choose or drop a file to get started.";
    static constexpr const char* tooManyMessage = "Select at most 100 files.";
    static constexpr const char* gestureMessage =
        "The clicked file cannot be verified safely. Drop or choose the file to confirm it.";

    static std::shared_ptr<Bridge> create(BridgeServices services, channel::BinaryMessenger& messenger,
                                          MainQueue& mainQueue);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    void handle(const channel::MethodCall& call, const channel::MethodReply& reply);
    void send(std::string_view type, channel::Map payload);
    channel::Map settings() const;

    void select(const std::vector<std::filesystem::path>& urls, std::optional<std::string> message);
    void open(bool resolveFinder, std::optional<std::string> message);
    // With a job running: cancels it, runs completion on the main thread once the job has
    // returned and cleaned up, and returns true. Without one: returns false.
    bool prepareToQuit(std::function<void()> completion);

    bool isReady() const { return ready_; }
    bool hasActiveJob() const { return active_.has_value(); }
    SerialQueue& worker() { return worker_; }
    const std::string& selectionMessage() const { return selectionMessage_; }
    // The folder of the first selected file; nothing without a selection.
    std::optional<std::filesystem::path> selectionFolder() const;

private:
    Bridge(BridgeServices services, channel::BinaryMessenger& messenger, MainQueue& mainQueue);
    void connect();

    // Runs `work` on the main queue only while the bridge still exists.
    void onMain(std::function<void(Bridge&)> work);

    // One channel method and its handler. methods() declares them all, in dispatch order
    // (bridge_methods.cpp); a name that is not there is answered "not implemented".
    using MethodHandler = void (Bridge::*)(const channel::Value& args, const channel::MethodReply& reply);
    struct Method {
        std::string_view name;
        MethodHandler handler;
    };
    static std::span<const Method> methods();

    void presentation(const channel::Value& args, const channel::MethodReply& reply);
    void readyCall(const channel::Value& args, const channel::MethodReply& reply);
    void hide(const channel::Value& args, const channel::MethodReply& reply);
    void requestFileAnchoring(const channel::Value& args, const channel::MethodReply& reply);
    void chooseFiles(const channel::Value& args, const channel::MethodReply& reply);
    void chooseFolder(const channel::Value& args, const channel::MethodReply& reply);
    void settingsCall(const channel::Value& args, const channel::MethodReply& reply);
    void setShortcut(const channel::Value& args, const channel::MethodReply& reply);
    void setGesture(const channel::Value& args, const channel::MethodReply& reply);
    void setLogin(const channel::Value& args, const channel::MethodReply& reply);
    void openPermission(const channel::Value& args, const channel::MethodReply& reply);
    void reveal(const channel::Value& args, const channel::MethodReply& reply);
    void openPaths(const channel::Value& args, const channel::MethodReply& reply);
    void copyPath(const channel::Value& args, const channel::MethodReply& reply);
    void thumbnail(const channel::Value& args, const channel::MethodReply& reply);
    void startJob(const channel::Value& args, const channel::MethodReply& reply);
    void cancelJob(const channel::Value& args, const channel::MethodReply& reply);
    void trashResults(const channel::Value& args, const channel::MethodReply& reply);
    void jobsFinished(const channel::Value& args, const channel::MethodReply& reply);

    void applyInspection(std::uint64_t revision, std::vector<FileInfo> files, std::size_t failures,
                         std::string firstFailure);
    void sendSelection();
    void rememberPlaced(const std::string& jobId, std::vector<PlacedFile> files);

    BridgeServices services_;
    MainQueue& mainQueue_;
    channel::MethodChannel channel_;
    SerialQueue worker_{"app.sorvane.conversion"};
    std::optional<std::pair<std::string, std::shared_ptr<CancellationToken>>> active_;
    // The results of the latest finished jobs as they were placed, by job, for moving them to the
    // trash while they are unchanged.
    std::vector<std::pair<std::string, std::vector<PlacedFile>>> placed_;
    std::uint64_t selectionRevision_ = 0;
    channel::List selection_;
    channel::List formats_;
    channel::List tools_;
    std::string selectionMessage_ = initialMessage;
    bool ready_ = false;
};

} // namespace sorvane
