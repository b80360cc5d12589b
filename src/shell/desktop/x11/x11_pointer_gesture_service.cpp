/*
 * Turns raw button presses into the pointer gesture. Enabling subscribes to the raw input, and
 * each press checks the active window's classes against NativePolicies. A matching press queues
 * the trigger on Qt's loop rather than calling it inside event draining. Disabling, or destroying
 * the service, drops the subscription.
 */
#include "shell/desktop/x11/x11_pointer_gesture_service.h"

#include "shell/desktop/shell_texts.h"
#include "shell/desktop/x11/x11_raw_input.h"
#include "shell/windows/native_policies.h"

#include <QTimer>

namespace sorvane {

// Resetting this member unsubscribes from raw input.
struct X11PointerGestureService::Subscription {
    std::unique_ptr<X11RawInput::Subscription> raw;
};

X11PointerGestureService::X11PointerGestureService(std::shared_ptr<X11RawInput> rawInput,
                                                   std::shared_ptr<const WindowSystem> windows)
    : rawInput_(std::move(rawInput)), windows_(std::move(windows)), status_(texts::gestureOff)
{
}

X11PointerGestureService::~X11PointerGestureService() = default;

bool X11PointerGestureService::setEnabled(bool on)
{
    // Dropping the previous subscription first means enabling twice never registers two callbacks.
    // A later failure leaves the service disabled.
    subscription_.reset();
    if (!on) {
        status_ = texts::gestureOff;
        return true;
    }
    if (!rawInput_) {
        status_ = texts::gestureUnavailable;
        return false;
    }
    auto raw = rawInput_->subscribe([this](const X11RawInput::Press& press) {
        auto active = windows_->activeWindow();
        // No active window gives an empty class list for the policy to judge.
        std::vector<std::string> classes = active ? windows_->windowClasses(*active) : std::vector<std::string>{};
        if (NativePolicies::shouldOfferPointerPalette(classes, press.shift, press.button == 3))
            QTimer::singleShot(0, &context_, [this] {
                if (onTrigger_)
                    onTrigger_();
            });
    });
    subscription_ = std::make_unique<Subscription>(Subscription{std::move(raw)});
    status_ = texts::gestureOn;
    return true;
}

} // namespace sorvane
