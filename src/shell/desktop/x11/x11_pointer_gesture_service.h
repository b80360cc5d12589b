#pragma once

#include "core/bridge/pointer_gesture_service.h"
#include "shell/windows/window_system.h"

#include <QObject>

#include <memory>

namespace sorvane {

class X11RawInput;

// The optional gesture, Shift + right click in a file manager, from XInput 2.2 raw button
// presses: listen-only, so the file manager still gets the click (and may show its menu). The
// trigger is deferred to the event loop.
class X11PointerGestureService : public PointerGestureService {
public:
    // `rawInput` may be null: the X server has no XInput 2.2 and the gesture stays off.
    X11PointerGestureService(std::shared_ptr<X11RawInput> rawInput, std::shared_ptr<const WindowSystem> windows);
    ~X11PointerGestureService() override;

    bool setEnabled(bool enabled) override;
    bool enabled() const override { return subscription_ != nullptr; }
    std::string status() const override { return status_; }
    void setOnTrigger(std::function<void()> hook) override { onTrigger_ = std::move(hook); }

private:
    struct Subscription;
    std::shared_ptr<X11RawInput> rawInput_;
    std::shared_ptr<const WindowSystem> windows_;
    std::unique_ptr<Subscription> subscription_;
    std::function<void()> onTrigger_;
    std::string status_;
    QObject context_; // for the deferred trigger
};

} // namespace sorvane
