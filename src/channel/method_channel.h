#pragma once

#include "channel/binary_messenger.h"
#include "channel/method_codec.h"

#include <functional>
#include <memory>
#include <string>

namespace sorvane::channel {

// The answer to one incoming call. Copies share one state: the first answer is sent, later ones
// are ignored, so a call is answered exactly once.
class MethodReply {
public:
    explicit MethodReply(BinaryReply reply);

    void success(Value value = {}) const;
    void error(std::string code, std::string message, Value details = {}) const;
    void notImplemented() const;
    void send(const MethodResult& result) const;
    bool answered() const;

private:
    struct State {
        BinaryReply reply;
        bool answered = false;
    };
    std::shared_ptr<State> state_;
};

// A named channel of method calls over a binary messenger with the standard method codec.
class MethodChannel {
public:
    using Handler = std::function<void(const MethodCall& call, MethodReply reply)>;
    using ResultCallback = std::function<void(MethodResult result)>;

    MethodChannel(BinaryMessenger& messenger, std::string name);
    ~MethodChannel();
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;

    const std::string& name() const { return name_; }

    // Installs the receiver of incoming calls; an empty handler removes it. Malformed incoming
    // bytes are answered with the error "codec" and never reach the handler.
    void setMethodCallHandler(Handler handler);

    // Calls a method on the other side; onResult (may be empty) receives the reply. A reply that
    // cannot be decoded arrives as the error "codec".
    void invokeMethod(const std::string& method, Value arguments, ResultCallback onResult = {});

private:
    BinaryMessenger& messenger_;
    std::string name_;
};

} // namespace sorvane::channel
