/*
 * Connects two BinaryMessenger endpoints, host (side 0) and app (side 1), through one Shared block
 * that holds the poster and each side's handler table. A send on one endpoint posts a closure,
 * which later looks up the peer side's handler for the channel and calls it. The reply the handler
 * gives is posted back through the poster to the sender's callback. The endpoints hold the block
 * only weakly, so once the InProcessMessenger is destroyed, sends and handler changes do nothing
 * and pending closures return without running. The handler is looked up when the posted closure
 * runs, not at send time.
 */
#include "channel/in_process_messenger.h"

#include <map>

namespace sorvane::channel {

struct InProcessMessenger::Shared {
    Poster poster;
    // Handlers per side (0 host, 1 app), keyed by channel name.
    std::map<std::string, BinaryMessageHandler> handlers[2];
};

class InProcessMessenger::Endpoint : public BinaryMessenger {
public:
    Endpoint(std::weak_ptr<Shared> shared, int side) : shared_(std::move(shared)), side_(side) {}

    void send(const std::string& channel, Bytes message, BinaryReply onReply) override
    {
        auto shared = shared_.lock();
        if (!shared)
            return;
        // The closure captures a weak pointer rather than the shared one, so a queued message does
        // not keep the block alive after the messenger is gone.
        std::weak_ptr<Shared> weak = shared;
        // Side 0 delivers to side 1, and side 1 delivers to side 0.
        int peer = 1 - side_;
        shared->poster([weak, peer, channel, message = std::move(message), onReply]() mutable {
            auto s = weak.lock();
            if (!s)
                return;
            // The reply travels back through the loop too, and at most once.
            auto answered = std::make_shared<bool>(false);
            // Every copy of this reply shares the answered flag, so a handler that answers twice
            // still sends only one reply. When onReply is empty, the call is still marked
            // answered.
            BinaryReply reply = [weak, onReply, answered](Bytes bytes) {
                if (*answered)
                    return;
                *answered = true;
                if (!onReply)
                    return;
                if (auto s2 = weak.lock())
                    s2->poster([onReply, bytes = std::move(bytes)]() mutable { onReply(std::move(bytes)); });
            };
            auto it = s->handlers[peer].find(channel);
            // A missing handler is answered with an empty buffer, which the binary contract reads
            // as not implemented.
            if (it == s->handlers[peer].end() || !it->second) {
                reply({});
                return;
            }
            // Copy the handler: it may replace itself while running.
            BinaryMessageHandler handler = it->second;
            handler(std::move(message), std::move(reply));
        });
    }

    void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) override
    {
        auto shared = shared_.lock();
        if (!shared)
            return;
        if (handler)
            shared->handlers[side_][channel] = std::move(handler);
        else
            shared->handlers[side_].erase(channel);
    }

private:
    std::weak_ptr<Shared> shared_;
    int side_;
};

InProcessMessenger::InProcessMessenger(Poster poster) : shared_(std::make_shared<Shared>())
{
    shared_->poster = std::move(poster);
    // shared_ is created first, so each endpoint gets a weak pointer to a live block.
    host_ = std::make_unique<Endpoint>(shared_, 0);
    app_ = std::make_unique<Endpoint>(shared_, 1);
}

InProcessMessenger::~InProcessMessenger() = default;

BinaryMessenger& InProcessMessenger::host()
{
    return *host_;
}

BinaryMessenger& InProcessMessenger::app()
{
    return *app_;
}

} // namespace sorvane::channel
