#include "core/bridge/bridge.h"

#include "channel/path_value.h"
#include "core/base/conversion_failure.h"

#include <array>

namespace sorvane {

using channel::List;
using channel::Map;
using channel::MethodCall;
using channel::MethodReply;
using channel::Value;

namespace {

const char* loginStatusText(LoginService::Status status)
{
    switch (status) {
    case LoginService::Status::notRegistered:
        return "not registered";
    case LoginService::Status::enabled:
        return "enabled";
    case LoginService::Status::requiresApproval:
        return "requires approval in Login Items";
    case LoginService::Status::notFound:
        return "app not installed / registration unavailable";
    case LoginService::Status::unknown:
        break;
    }
    return "unknown";
}

// The paths of "paths" (text, or bytes for a name that is not UTF-8), in order; entries of
// another kind are skipped.
std::vector<std::string> pathTexts(const Value& args)
{
    std::vector<std::string> out;
    if (auto list = channel::listArg(args, "paths")) {
        for (const auto& item : *list)
            if (auto path = channel::pathOf(item))
                out.push_back(std::move(*path));
    }
    return out;
}

std::vector<std::filesystem::path> absolutePaths(const Value& args)
{
    std::vector<std::filesystem::path> out;
    for (const auto& text : pathTexts(args))
        if (!text.empty() && text.front() == '/')
            out.emplace_back(text);
    return out;
}

} // namespace

std::shared_ptr<Bridge> Bridge::create(BridgeServices services, channel::BinaryMessenger& messenger,
                                       MainQueue& mainQueue)
{
    std::shared_ptr<Bridge> bridge(new Bridge(std::move(services), messenger, mainQueue));
    bridge->connect();
    return bridge;
}

Bridge::Bridge(BridgeServices services, channel::BinaryMessenger& messenger, MainQueue& mainQueue)
    : services_(std::move(services)), mainQueue_(mainQueue), channel_(messenger, channelName)
{
}

Bridge::~Bridge()
{
    channel_.setMethodCallHandler({});
}

void Bridge::connect()
{
    std::weak_ptr<Bridge> weak = weak_from_this();
    channel_.setMethodCallHandler([weak](const MethodCall& call, MethodReply reply) {
        if (auto self = weak.lock())
            self->handle(call, reply);
    });
    services_.shortcut->setOnTrigger([weak] {
        if (auto self = weak.lock())
            self->open(true, std::nullopt);
    });
    services_.gesture->setOnTrigger([weak] {
        if (auto self = weak.lock())
            self->open(false, std::string(gestureMessage));
    });
    services_.palette->setOnFilesDropped([weak](std::vector<std::filesystem::path> urls) {
        if (auto self = weak.lock())
            self->select(urls, std::nullopt);
    });
    services_.palette->setOnSettingsDismissed([weak] {
        if (auto self = weak.lock())
            self->send(channel::bridge::event::settingsClosed, {});
    });
    services_.shortcut->registerKey(std::nullopt);
}

void Bridge::onMain(std::function<void(Bridge&)> work)
{
    std::weak_ptr<Bridge> weak = weak_from_this();
    mainQueue_.post([weak, work = std::move(work)] {
        if (auto self = weak.lock())
            work(*self);
    });
}

void Bridge::send(std::string_view type, Map payload)
{
    if (!ready_)
        return;
    payload["version"] = protocolVersion;
    payload["type"] = std::string(type);
    channel_.invokeMethod(std::string(channel::bridge::eventMethod), std::move(payload));
}

Map Bridge::settings() const
{
    return {
        {"permissions", services_.permissions->state()},  {"shortcutKey", services_.shortcut->key()},
        {"shortcutStatus", services_.shortcut->status()}, {"gesture", services_.gesture->enabled()},
        {"gestureStatus", services_.gesture->status()},   {"loginStatus", loginStatusText(services_.login->status())},
    };
}

void Bridge::presentation(const Value& args, const MethodReply& reply)
{
    services_.palette->present(channel::textArg(args, "stage").value_or(std::string(channel::bridge::stage::home)),
                               channel::boolArg(args, "hasFiles").value_or(false),
                               channel::intArg(args, "actionCount").value_or(0));
    reply.success();
}

void Bridge::readyCall(const Value&, const MethodReply& reply)
{
    ready_ = true;
    reply.success(Map{
        {"version", protocolVersion},
        {"files", selection_},
        {"message", selectionMessage_},
        {"settings", settings()},
        {"formats", formats_},
        {"tools", tools_},
    });
}

void Bridge::hide(const Value&, const MethodReply& reply)
{
    services_.palette->orderOut();
    services_.palette->activatePreviousApp();
    reply.success();
}

void Bridge::requestFileAnchoring(const Value&, const MethodReply& reply)
{
    try {
        services_.permissions->requestAccessibility();
    } catch (const std::exception&) {
        // Not reported: the snapshot tells the UI the state.
    }
    reply.success(settings());
}

void Bridge::chooseFiles(const Value&, const MethodReply& reply)
{
    services_.palette->setSuspendsDismissal(true);
    std::weak_ptr<Bridge> weak = weak_from_this();
    services_.chooser->chooseFiles([weak, reply](std::optional<std::vector<std::filesystem::path>> urls) {
        auto self = weak.lock();
        if (!self)
            return;
        self->services_.palette->setSuspendsDismissal(false);
        if (urls)
            self->select(*urls, std::nullopt);
        self->services_.palette->show();
        reply.success();
    });
}

void Bridge::chooseFolder(const Value&, const MethodReply& reply)
{
    services_.palette->setSuspendsDismissal(true);
    std::weak_ptr<Bridge> weak = weak_from_this();
    services_.chooser->chooseFolder([weak, reply](std::optional<std::filesystem::path> folder) {
        auto self = weak.lock();
        if (!self)
            return;
        self->services_.palette->setSuspendsDismissal(false);
        self->services_.palette->show();
        if (folder)
            reply.success(folder->string());
        else
            reply.success();
    });
}

void Bridge::settingsCall(const Value&, const MethodReply& reply)
{
    reply.success(settings());
}

void Bridge::setShortcut(const Value& args, const MethodReply& reply)
{
    bool success = services_.shortcut->registerKey(channel::textArg(args, "key"));
    reply.success(Map{{"success", success}, {"settings", settings()}});
}

void Bridge::setGesture(const Value& args, const MethodReply& reply)
{
    services_.gesture->setEnabled(channel::boolArg(args, "enabled").value_or(false));
    send(channel::bridge::event::permissionStateChanged, settings());
    reply.success(settings());
}

void Bridge::setLogin(const Value& args, const MethodReply& reply)
{
    try {
        services_.login->setEnabled(channel::boolArg(args, "enabled").value_or(false));
    } catch (const std::exception& e) {
        reply.error("login", "Launch at login could not be changed. Check that ~/.config/autostart can be written. " +
                                 failureDescription(e));
        return;
    }
    reply.success(settings());
}

void Bridge::openPermission(const Value& args, const MethodReply& reply)
{
    try {
        services_.permissions->open(channel::textArg(args, "section").value_or(""));
    } catch (const std::exception&) {
        // The desktop's settings page is only a shortcut for the user; when it cannot be opened
        // the call still succeeds, and the settings snapshot keeps showing the real state.
    }
    reply.success();
}

void Bridge::reveal(const Value& args, const MethodReply& reply)
{
    try {
        services_.workspace->reveal(absolutePaths(args));
    } catch (const std::exception&) {
        // Showing placed results is best effort: the results are in place whatever the file
        // manager did, and the finished screen has no line for a failure to show them.
    }
    reply.success();
}

void Bridge::openPaths(const Value& args, const MethodReply& reply)
{
    auto paths = absolutePaths(args);
    if (!paths.empty()) {
        try {
            services_.workspace->open(paths.front());
        } catch (const ConversionFailure& failure) {
            // Nothing opened: the user is told why, on the screen that offered the button.
            reply.error("open", failure.what());
            return;
        } catch (const std::exception&) {
            // Opening a result is best effort, as showing it is: the file stays where it was
            // placed, and the call has no failure reply for the finished screen.
        }
    }
    reply.success();
}

void Bridge::copyPath(const Value& args, const MethodReply& reply)
{
    // All texts as given, one line feed between two, none at the end.
    std::string text;
    auto paths = pathTexts(args);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += paths[i];
    }
    try {
        services_.workspace->setClipboardText(text);
    } catch (const std::exception&) {
        // Without a clipboard (no owner on this desktop) the paths are still shown on the finished
        // screen; the call succeeds, as it has no failure reply.
    }
    reply.success();
}

} // namespace sorvane
