#pragma once

// In-memory doubles of the desktop services and the engine, recording what the bridge asks of
// them. The desktop cannot be driven from a unit test; the engine is reached only through its
// interface here.

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/bridge/bridge.h"

#include <atomic>
#include <mutex>
#include <system_error>

namespace sorvane::test {

struct PaletteLog {
    std::vector<std::string> calls;
    std::vector<std::tuple<std::string, bool, std::int64_t>> presented;
    std::vector<std::optional<ScreenRect>> invocations;
    std::vector<bool> suspendsAtShow;
    bool suspends = false;
    bool shown = false;
    std::function<void()> onSettingsDismissed;
    std::function<void(std::vector<std::filesystem::path>)> onFilesDropped;
};

class RecordingPalette : public PaletteWindowService {
public:
    explicit RecordingPalette(std::shared_ptr<PaletteLog> log) : log_(std::move(log)) {}
    void present(const std::string& stage, bool hasFiles, std::int64_t actionCount) override
    {
        log_->presented.emplace_back(stage, hasFiles, actionCount);
    }
    void show() override
    {
        log_->calls.push_back("show");
        log_->suspendsAtShow.push_back(log_->suspends);
    }
    void beginInvocation(std::optional<ScreenRect> frame) override { log_->invocations.push_back(frame); }
    bool suspendsDismissal() const override { return log_->suspends; }
    void setSuspendsDismissal(bool s) override { log_->suspends = s; }
    bool isShown() const override { return log_->shown; }
    void orderOut() override { log_->calls.push_back("orderOut"); }
    void activatePreviousApp() override { log_->calls.push_back("activatePreviousApp"); }
    void setOnSettingsDismissed(std::function<void()> hook) override { log_->onSettingsDismissed = std::move(hook); }
    void setOnFilesDropped(std::function<void(std::vector<std::filesystem::path>)> hook) override
    {
        log_->onFilesDropped = std::move(hook);
    }

private:
    std::shared_ptr<PaletteLog> log_;
};

struct ShellLog {
    std::vector<std::optional<std::string>> registered;
    std::string key = "C";
    std::vector<bool> gestureCalls;
    bool gestureEnabled = false;
    std::function<void()> shortcutTrigger;
    std::function<void()> gestureTrigger;
    std::vector<std::string> permissionSections;
    int accessibilityRequests = 0;
    LoginService::Status loginStatus = LoginService::Status::notRegistered;
    std::optional<std::error_code> loginError;
    std::vector<bool> loginCalls;
    std::vector<std::filesystem::path> finderUrls;
    std::optional<std::string> finderFailure;
    std::optional<ScreenRect> finderFrame;
    std::vector<std::vector<std::filesystem::path>> revealed;
    std::vector<std::filesystem::path> opened;
    std::optional<std::string> openFailure;
    std::vector<std::vector<PlacedFile>> trashed;
    std::vector<std::string> clipboard;
    bool reduceMotion = false;
    std::vector<NotificationService::Notification> notifications;
    std::vector<NotificationService::ActionHandler> notificationHandlers;
    FileChooserService::FilesCompletion filesCompletion;
    FileChooserService::FolderCompletion folderCompletion;
};

class RecordingShortcut : public ShortcutService {
public:
    explicit RecordingShortcut(std::shared_ptr<ShellLog> log) : log_(std::move(log)) {}
    bool registerKey(const std::optional<std::string>& key) override
    {
        log_->registered.push_back(key);
        if (key)
            log_->key = *key;
        return true;
    }
    std::string key() const override { return log_->key; }
    std::string status() const override { return "Control + Alt + " + log_->key; }
    void setOnTrigger(std::function<void()> hook) override { log_->shortcutTrigger = std::move(hook); }

private:
    std::shared_ptr<ShellLog> log_;
};

class RecordingGesture : public PointerGestureService {
public:
    explicit RecordingGesture(std::shared_ptr<ShellLog> log) : log_(std::move(log)) {}
    bool setEnabled(bool enabled) override
    {
        log_->gestureCalls.push_back(enabled);
        log_->gestureEnabled = enabled;
        return false;
    }
    bool enabled() const override { return log_->gestureEnabled; }
    std::string status() const override { return log_->gestureEnabled ? "on" : "off"; }
    void setOnTrigger(std::function<void()> hook) override { log_->gestureTrigger = std::move(hook); }

private:
    std::shared_ptr<ShellLog> log_;
};

class RecordingPermissions : public PermissionCoordinator {
public:
    explicit RecordingPermissions(std::shared_ptr<ShellLog> log) : log_(std::move(log)) {}
    channel::Map state() const override { return {{"accessibility", false}, {"inputMonitoring", true}}; }
    void open(const std::string& section) override { log_->permissionSections.push_back(section); }
    void requestAccessibility() override { ++log_->accessibilityRequests; }

private:
    std::shared_ptr<ShellLog> log_;
};

class RecordingLogin : public LoginService {
public:
    explicit RecordingLogin(std::shared_ptr<ShellLog> log) : log_(std::move(log)) {}
    void setEnabled(bool enabled) override
    {
        log_->loginCalls.push_back(enabled);
        if (log_->loginError)
            throw std::system_error(*log_->loginError);
        log_->loginStatus = enabled ? Status::enabled : Status::notRegistered;
    }
    Status status() const override { return log_->loginStatus; }

private:
    std::shared_ptr<ShellLog> log_;
};

class RecordingFinder : public FinderSelectionService {
public:
    explicit RecordingFinder(std::shared_ptr<ShellLog> log) : log_(std::move(log)) {}
    std::vector<std::filesystem::path> resolve() override
    {
        if (log_->finderFailure)
            throw ConversionFailure::message(*log_->finderFailure);
        return log_->finderUrls;
    }
    std::optional<ScreenRect> selectedFileFrame() const override { return log_->finderFrame; }

private:
    std::shared_ptr<ShellLog> log_;
};

class RecordingWorkspace : public WorkspaceService {
public:
    explicit RecordingWorkspace(std::shared_ptr<ShellLog> log) : log_(std::move(log)) {}
    void reveal(const std::vector<std::filesystem::path>& files) override { log_->revealed.push_back(files); }
    void open(const std::filesystem::path& file) override
    {
        log_->opened.push_back(file);
        if (log_->openFailure)
            throw ConversionFailure::message(*log_->openFailure);
    }
    void setClipboardText(const std::string& text) override { log_->clipboard.push_back(text); }
    // Every file counts as moved, except one changed since it was placed.
    TrashOutcome moveToTrash(const std::vector<PlacedFile>& files) override
    {
        log_->trashed.push_back(files);
        TrashOutcome out;
        for (const PlacedFile& file : files)
            if (unchangedSincePlaced(file))
                ++out.moved;
            else
                out.changed.push_back(file.path);
        return out;
    }
    bool reduceMotion() const override { return log_->reduceMotion; }

private:
    std::shared_ptr<ShellLog> log_;
};

class RecordingNotifications : public NotificationService {
public:
    explicit RecordingNotifications(std::shared_ptr<ShellLog> log) : log_(std::move(log)) {}
    void notify(Notification notification, ActionHandler onAction) override
    {
        log_->notifications.push_back(std::move(notification));
        log_->notificationHandlers.push_back(std::move(onAction));
    }

private:
    std::shared_ptr<ShellLog> log_;
};

class RecordingChooser : public FileChooserService {
public:
    explicit RecordingChooser(std::shared_ptr<ShellLog> log) : log_(std::move(log)) {}
    void chooseFiles(FilesCompletion completion) override { log_->filesCompletion = std::move(completion); }
    void chooseFolder(FolderCompletion completion) override { log_->folderCompletion = std::move(completion); }

private:
    std::shared_ptr<ShellLog> log_;
};

// What the engine double does; shared with the worker thread, so guarded by a lock.
struct EngineScript {
    std::mutex mutex;
    std::vector<std::string> inspected;
    std::vector<std::string> runs;
    // The capability of each run, as the engine received it (absent for a native action).
    std::vector<std::optional<std::string>> capabilities;
    std::vector<std::pair<std::string, std::int64_t>> thumbnails;
    std::vector<double> thumbnailScales;
    int progressCalls = 0;
    // While set, a run waits (checking its token) until released or cancelled.
    std::atomic<bool> holdRuns{false};
    std::atomic<bool> running{false};
    std::atomic<bool> holdInspection{false};
};

// Inspects by name: a path ending in "/" or named "folder" fails with the folder text; every
// other path is a document. Runs report progress and return one output per input.
class RecordingEngine : public EngineService {
public:
    explicit RecordingEngine(std::shared_ptr<EngineScript> script) : script_(std::move(script)) {}

    FileInfo inspect(const std::filesystem::path& file) override
    {
        while (script_->holdInspection)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        {
            std::lock_guard lock(script_->mutex);
            script_->inspected.push_back(file.string());
        }
        if (file.filename() == "folder")
            throw ConversionFailure::message("Folders and unavailable files are not supported.");
        return FileInfo{file, file.extension() == ".pdf" ? "pdf" : "document", "detail"};
    }
    std::vector<FileCapability> formats(const std::vector<FileInfo>& files) override
    {
        if (files.empty())
            return {};
        return {FileCapability{"convert.txt", "Text", "txt", "Plain text · offline", {}, "", false, {}, {}}};
    }
    std::vector<FileCapability> tools(const std::vector<FileInfo>& files) override
    {
        if (files.empty())
            return {};
        return {FileCapability{"tool.split", "Split", "pdf", "Split pages", {}, "", false, "split_pdf", {}}};
    }
    std::vector<std::filesystem::path> run(const JobRequest& request, CancellationToken& token,
                                           const ProgressCallback& progress) override
    {
        const auto& inputs = request.inputs;
        const auto& options = request.options;
        {
            std::lock_guard lock(script_->mutex);
            script_->runs.push_back(request.action);
            script_->capabilities.push_back(request.capabilityID);
        }
        script_->running = true;
        while (script_->holdRuns) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (token.isCancelled())
                break;
        }
        script_->running = false;
        if (auto fail = channel::textArg(Value(options), "fail"))
            throw ConversionFailure::message(*fail);
        std::int64_t steps = channel::intArg(Value(options), "steps").value_or(1);
        std::vector<std::filesystem::path> outputs;
        for (std::int64_t i = 0; i < steps; ++i) {
            token.check();
            progress(i + 1, steps);
        }
        for (const auto& input : inputs)
            outputs.push_back(input.string() + ".out");
        return outputs;
    }
    channel::Bytes thumbnail(const std::filesystem::path& pdf, std::int64_t index, double scale) override
    {
        std::lock_guard lock(script_->mutex);
        script_->thumbnails.emplace_back(pdf.string(), index);
        script_->thumbnailScales.push_back(scale);
        if (index < 0)
            throw ConversionFailure::message("This page could not be previewed.");
        return {0x89, 'P', 'N', 'G'};
    }

private:
    using Value = channel::Value;
    std::shared_ptr<EngineScript> script_;
};

} // namespace sorvane::test
