/*
 * Plays the host side of the bridge channel for the palette's tests. Every incoming call is first
 * appended to calls, then answered by a responder registered for its method name, or else by a
 * built-in default built from the current selection and settings maps. Answers are built when the
 * call arrives, so tests change those maps or register responders before the app makes the call
 * that reads them. sendEvent goes the other way: it invokes "event" on the app with the payload
 * stamped with a version and a type.
 */
#pragma once

#include "channel/method_channel.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sorvane::test {

// The host's end of the channel for the palette's tests: answers every call as the host would
// (or as a test scripts it), records the calls, and sends events inside the versioned envelope.
class ScriptedHost {
public:
    using Responder = std::function<void(const channel::MethodCall&, const channel::MethodReply&)>;

    // Binds to the named channel on the host end of the messenger it is given.
    explicit ScriptedHost(channel::BinaryMessenger& messenger) : channel_(messenger, "app.sorvane/bridge.v1")
    {
        // The call is recorded before it is answered, so it shows up in callsOf even when a
        // scripted responder fails it or never replies.
        channel_.setMethodCallHandler([this](const channel::MethodCall& call, channel::MethodReply reply) {
            calls.push_back(call);
            answer(call, reply);
        });
    }

    // Replaces the answer to one method.
    void respond(const std::string& method, Responder responder) { responders_[method] = std::move(responder); }
    // The result is captured by value and sent unchanged to every later call of that method, error
    // results included.
    void respondWith(const std::string& method, channel::MethodResult result)
    {
        respond(method,
                [result](const channel::MethodCall&, const channel::MethodReply& reply) { reply.send(result); });
    }

    // Version and type are written after the payload is copied in, so payload keys of those names
    // are overwritten. For example, sendEvent("jobCompleted", {{"id", 3}}) sends {id: 3, version:
    // 1, type: "jobCompleted"}.
    void sendEvent(const std::string& type, channel::Map payload = {}, std::int64_t version = 1)
    {
        payload["version"] = version;
        payload["type"] = type;
        channel_.invokeMethod("event", std::move(payload));
    }

    // Returns copies in arrival order, so a result already taken does not grow when later calls
    // arrive.
    std::vector<channel::MethodCall> callsOf(const std::string& method) const
    {
        std::vector<channel::MethodCall> out;
        for (const auto& call : calls)
            if (call.method == method)
                out.push_back(call);
        return out;
    }

    // What "ready" returns besides "version" 1; tests fill it before the handshake.
    channel::Map selection{{"files", channel::List{}},
                           {"message", "Select a file in Finder and use the shortcut, or drop it here."},
                           {"formats", channel::List{}},
                           {"tools", channel::List{}}};
    channel::Map settings{{"permissions", channel::Map{}}, {"shortcutKey", "C"},
                          {"shortcutStatus", "Ready"},     {"gesture", false},
                          {"gestureStatus", "Off"},        {"loginStatus", "not registered"}};
    std::vector<channel::MethodCall> calls;

private:
    // A registered responder takes precedence over every default, "ready" included.
    void answer(const channel::MethodCall& call, const channel::MethodReply& reply)
    {
        if (auto it = responders_.find(call.method); it != responders_.end()) {
            it->second(call, reply);
            return;
        }
        // Methods whose default answer is a success with no value.
        static const std::vector<std::string> nullAnswers{"presentation",   "hide",     "chooseFiles", "chooseFolder",
                                                          "openPermission", "reveal",   "open",        "copyPath",
                                                          "jobsFinished",   "startJob", "cancelJob"};
        // The reply is a copy of selection plus version 1 and the settings map; these keys are set
        // last, so they override selection entries of the same name.
        if (call.method == "ready") {
            channel::Map map = selection;
            map["version"] = 1;
            map["settings"] = settings;
            reply.success(std::move(map));
        } else if (call.method == "settings" || call.method == "setGesture" || call.method == "setLogin" ||
                   call.method == "requestFileAnchoring") {
            reply.success(settings);
        } else if (call.method == "setShortcut") {
            reply.success(channel::Map{{"success", true}, {"settings", settings}});
        } else if (std::find(nullAnswers.begin(), nullAnswers.end(), call.method) != nullAnswers.end()) {
            reply.success();
        } else {
            // Any method not listed gets a not-implemented reply.
            reply.notImplemented();
        }
    }

    channel::MethodChannel channel_;
    // Keyed by method name, so a second respond for the same method replaces the first.
    std::map<std::string, Responder> responders_;
};

} // namespace sorvane::test
