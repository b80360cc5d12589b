#pragma once

#include "shell/windows/window_system.h"

namespace sorvane {

// The window system of sessions without X11 (Wayland, offscreen): no active window to read or
// re-activate, no global pointer presses, no input shape; the compositor draws translucency
// on Wayland, and nothing else is assumed to.
class PlainWindowSystem : public WindowSystem {
public:
    explicit PlainWindowSystem(bool compositing) : compositing_(compositing) {}

    std::optional<WindowId> activeWindow() const override { return std::nullopt; }
    std::vector<std::string> windowClasses(WindowId) const override { return {}; }
    std::optional<std::int64_t> windowProcess(WindowId) const override { return std::nullopt; }
    void activate(WindowId) override {}
    void setInputRegion(QWidget&, const std::optional<QRegion>&) override {}
    bool setBlurRegion(QWidget&, const std::optional<QRegion>&) override { return false; }
    bool compositing() const override { return compositing_; }
    std::unique_ptr<PressWatch> watchPresses(std::function<void(Press)>) override { return nullptr; }

private:
    bool compositing_;
};

} // namespace sorvane
