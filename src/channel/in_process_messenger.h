#pragma once

#include "channel/binary_messenger.h"

#include <functional>
#include <memory>

namespace sorvane::channel {

// Runs a closure later on the thread that owns the event loop.
using Poster = std::function<void(std::function<void()>)>;

// Two connected messengers in one process: what one side sends reaches the other side's handler
// through the event loop (the poster), and replies travel back the same way.
class InProcessMessenger {
public:
    explicit InProcessMessenger(Poster poster);
    ~InProcessMessenger();
    InProcessMessenger(const InProcessMessenger&) = delete;
    InProcessMessenger& operator=(const InProcessMessenger&) = delete;

    BinaryMessenger& host();
    BinaryMessenger& app();

private:
    struct Shared;
    class Endpoint;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<Endpoint> host_;
    std::unique_ptr<Endpoint> app_;
};

} // namespace sorvane::channel
