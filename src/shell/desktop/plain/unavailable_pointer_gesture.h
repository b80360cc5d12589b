#pragma once

#include "core/bridge/pointer_gesture_service.h"

#include <string>

namespace sorvane {

// The pointer gesture where raw pointer events cannot be listened to: turning it on reports why
// and leaves it off.
class UnavailablePointerGesture : public PointerGestureService {
public:
    explicit UnavailablePointerGesture(std::string reason) : reason_(std::move(reason)) {}
    bool setEnabled(bool enabled) override;
    bool enabled() const override { return false; }
    std::string status() const override { return status_; }
    void setOnTrigger(std::function<void()>) override {}

private:
    std::string reason_;
    std::string status_ = "Off \u00b7 keyboard shortcut recommended";
};

} // namespace sorvane
