#pragma once

#include <functional>
#include <string>

namespace sorvane {

// The optional pointer gesture (Shift + right click in the file manager).
class PointerGestureService {
public:
    virtual ~PointerGestureService() = default;
    virtual bool setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;
    virtual std::string status() const = 0;
    virtual void setOnTrigger(std::function<void()> hook) = 0;
};

} // namespace sorvane
