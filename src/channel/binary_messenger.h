#pragma once

#include "channel/value.h"

#include <functional>
#include <string>

namespace sorvane::channel {

// Answers one incoming message; an empty buffer means "not implemented".
using BinaryReply = std::function<void(Bytes reply)>;
using BinaryMessageHandler = std::function<void(Bytes message, BinaryReply reply)>;

// Carries encoded messages between the two sides of a named channel. Implementations deliver
// every message and reply asynchronously, never inside the sender's call.
class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;

    // Sends a message; onReply (may be empty) receives the other side's reply.
    virtual void send(const std::string& channel, Bytes message, BinaryReply onReply) = 0;

    // Installs (or, with an empty handler, removes) the receiver of a channel's messages.
    virtual void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) = 0;
};

} // namespace sorvane::channel
