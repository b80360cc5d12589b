#pragma once

#include <functional>

namespace sorvane {

// Posts closures to the main thread, where every channel call, reply, event and shell service
// lives. The shell implements it with the Qt event loop.
class MainQueue {
public:
    virtual ~MainQueue() = default;
    virtual void post(std::function<void()> task) = 0;
};

} // namespace sorvane
