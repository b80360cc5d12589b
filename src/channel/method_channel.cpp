/*
 * Layers method calls over a BinaryMessenger. Outgoing calls are encoded with MethodCodec and sent
 * under the channel's name, and incoming bytes are decoded into a MethodCall before they reach the
 * installed handler. MethodReply wraps the messenger's reply callback in a shared State, so any
 * copy answers at most once. The channel keeps a reference to the messenger and uses it again in
 * its destructor, so the messenger must outlive the channel.
 */
#include "channel/method_channel.h"

namespace sorvane::channel {

MethodReply::MethodReply(BinaryReply reply) : state_(std::make_shared<State>())
{
    state_->reply = std::move(reply);
}

void MethodReply::send(const MethodResult& result) const
{
    if (state_->answered)
        return;
    // The flag is set before the reply is called, so any further answer through the same state,
    // even one made from inside the reply, is dropped.
    state_->answered = true;
    // An empty reply callback still counts as answered, and nothing is sent.
    if (state_->reply)
        state_->reply(MethodCodec::encodeResult(result));
}

void MethodReply::success(Value value) const
{
    send(MethodResult::success(std::move(value)));
}

void MethodReply::error(std::string code, std::string message, Value details) const
{
    send(MethodResult::error(std::move(code), std::move(message), std::move(details)));
}

void MethodReply::notImplemented() const
{
    send(MethodResult::notImplemented());
}

bool MethodReply::answered() const
{
    return state_->answered;
}

MethodChannel::MethodChannel(BinaryMessenger& messenger, std::string name)
    : messenger_(messenger), name_(std::move(name))
{
}

MethodChannel::~MethodChannel()
{
    // On destruction, whatever handler is registered under the channel's name is removed.
    messenger_.setMessageHandler(name_, {});
}

void MethodChannel::setMethodCallHandler(Handler handler)
{
    if (!handler) {
        messenger_.setMessageHandler(name_, {});
        return;
    }
    messenger_.setMessageHandler(name_, [handler = std::move(handler)](Bytes message, BinaryReply reply) {
        // The reply is built before decoding, so a malformed message still gets exactly one
        // answer: the "codec" error.
        MethodReply methodReply(std::move(reply));
        MethodCall call;
        try {
            call = MethodCodec::decodeCall(message);
        } catch (const CodecError& e) {
            methodReply.error("codec", e.what());
            return;
        }
        // The handler gets the reply by value. If no copy of it ever answers, no reply bytes are
        // sent for this call.
        handler(call, methodReply);
    });
}

void MethodChannel::invokeMethod(const std::string& method, Value arguments, ResultCallback onResult)
{
    Bytes message = MethodCodec::encodeCall({method, std::move(arguments)});
    // Without onResult the messenger gets an empty reply callback, and the other side's answer is
    // dropped.
    BinaryReply reply;
    if (onResult) {
        reply = [onResult = std::move(onResult)](Bytes bytes) {
            MethodResult result;
            try {
                result = MethodCodec::decodeResult(bytes);
            } catch (const CodecError& e) {
                result = MethodResult::error("codec", e.what());
            }
            onResult(std::move(result));
        };
    }
    messenger_.send(name_, std::move(message), std::move(reply));
}

} // namespace sorvane::channel
