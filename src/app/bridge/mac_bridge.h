#pragma once

#include "app/bridge/call_outcome.h"
#include "channel/binary_messenger.h"
#include "channel/bridge_protocol.h"
#include "channel/method_channel.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sorvane::app {

// The palette's client of the channel "app.sorvane/bridge.v1". It keeps no state of its own: it
// sends calls, turns replies into outcomes and passes the host's events on.
class MacBridge {
public:
    static constexpr const char* channelName = channel::bridge::channelName;
    static constexpr std::int64_t protocolVersion = channel::bridge::protocolVersion;

    using Completion = std::function<void(CallOutcome)>;
    using EventHandler = std::function<void(channel::Map event)>;

    explicit MacBridge(channel::BinaryMessenger& messenger);
    MacBridge(const MacBridge&) = delete;
    MacBridge& operator=(const MacBridge&) = delete;

    // Calls a method with an optional argument map. The completion (may be empty) receives the
    // reply, a MethodCallError for an error reply, or a MethodMissingError when the host does
    // not implement the method.
    void call(std::string_view method, std::optional<channel::Map> arguments = std::nullopt, Completion done = {});

    // Installs the receiver of the host's events: only "event" calls whose argument is a map
    // with "version" 1 reach it. Every incoming call is answered with null.
    void listen(EventHandler handler);

    // The PNG bytes of one page's thumbnail (zero-based index), rendered for a screen of the
    // given device pixel ratio.
    void thumbnail(const std::string& path, std::int64_t index, double scale, Completion done);

private:
    channel::MethodChannel channel_;
};

} // namespace sorvane::app
