/*
 * Wraps one method channel so that the palette's calls come back as CallOutcome values and the
 * host's incoming calls reach one event handler. call builds the argument value and, only when a
 * completion is given, a result callback that sorts the reply into success, error or
 * not-implemented; thumbnail is call with a fixed argument map. listen replaces the channel's call
 * handler with one that answers each call before filtering it by method name and protocol version.
 */
#include "app/bridge/mac_bridge.h"

#include "app/bridge/method_call_error.h"

namespace sorvane::app {

using channel::Map;
using channel::MethodCall;
using channel::MethodReply;
using channel::MethodResult;
using channel::Value;

MacBridge::MacBridge(channel::BinaryMessenger& messenger) : channel_(messenger, channelName) {}

void MacBridge::call(std::string_view methodName, std::optional<Map> arguments, Completion done)
{
    const std::string method(methodName);
    // An absent argument map is sent as a null value, not as an empty map.
    Value args = arguments ? Value(std::move(*arguments)) : Value();
    // Stays empty when no completion is given, so the call goes out with no reply handling at all.
    channel::MethodChannel::ResultCallback onResult;
    if (done) {
        // The method name is copied into the lambda because the string_view need not outlive this
        // call; it is used only for the not-implemented message.
        onResult = [method, done = std::move(done)](MethodResult result) {
            if (result.isSuccess()) {
                done(CallOutcome::success(result.value()));
            } else if (result.isError()) {
                const auto& e = result.error();
                done(CallOutcome::failure(std::make_exception_ptr(MethodCallError(e.code, e.message, e.details))));
            } else {
                done(CallOutcome::failure(std::make_exception_ptr(
                    MethodMissingError("No implementation found for method " + method + " on the channel"))));
            }
        };
    }
    channel_.invokeMethod(method, std::move(args), std::move(onResult));
}

void MacBridge::listen(EventHandler handler)
{
    if (!handler) {
        // An empty handler installs nothing in place of the previous lambda, so no earlier handler
        // keeps receiving events.
        channel_.setMethodCallHandler({});
        return;
    }
    channel_.setMethodCallHandler([handler = std::move(handler)](const MethodCall& call, MethodReply reply) {
        // Answer first: the host asks for no reply, and a handler that fails must not leave the
        // call unanswered.
        reply.success();
        // Calls for other methods, or with a non-map argument, are answered but dropped.
        if (call.method != channel::bridge::eventMethod || !call.arguments.isMap())
            return;
        const Value& version = call.arguments["version"];
        // A missing, non-integer or different version drops the event: a host sending version 2
        // against protocolVersion 1 never reaches the handler.
        if (!version.isInt() || version.asInt() != protocolVersion)
            return;
        handler(call.arguments.asMap());
    });
}

void MacBridge::thumbnail(const std::string& path, std::int64_t index, double scale, Completion done)
{
    call(channel::bridge::method::thumbnail, Map{{"path", path}, {"index", index}, {"scale", scale}}, std::move(done));
}

} // namespace sorvane::app
