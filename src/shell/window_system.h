#pragma once

#include <QPoint>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace sorvane {

// What the palette windows need from the desktop's window system beyond Qt: the active window
// and its class, re-activating a window, input shapes, blur and pointer presses anywhere. X11
// has all of it; other sessions get the plain fallback, which answers "not available".
class WindowSystem {
public:
    using WindowId = std::uint64_t;

    // A pointer press anywhere on screen: logical button (1 left, 3 right), the pointer's
    // position in Qt's global coordinates and the server's time of the press (0 when unknown;
    // Qt's mouse events carry the same clock).
    struct Press {
        int button = 0;
        QPoint position;
        unsigned long time = 0;
    };
    // Keeps pointer presses coming while it lives.
    class PressWatch {
    public:
        virtual ~PressWatch() = default;
    };

    virtual ~WindowSystem() = default;

    // The active window, or nothing when there is none or it cannot be known.
    virtual std::optional<WindowId> activeWindow() const = 0;
    // The window's class names (WM_CLASS instance and class).
    virtual std::vector<std::string> windowClasses(WindowId window) const = 0;
    // The process that owns the window, when it says so.
    virtual std::optional<std::int64_t> windowProcess(WindowId window) const = 0;
    // Activates the window when it still exists.
    virtual void activate(WindowId window) = 0;

    // Clicks outside `region` (logical pixels of the window) reach the windows beneath; nothing
    // restores the whole window.
    virtual void setInputRegion(QWidget& window, const std::optional<QRegion>& region) = 0;
    // Asks the compositor to blur behind `region`; false when it cannot.
    virtual bool setBlurRegion(QWidget& window, const std::optional<QRegion>& region) = 0;
    // True when a compositor draws translucent windows (else transparent pixels show black).
    virtual bool compositing() const = 0;
    // Reports left and right presses anywhere while the watch lives (listen-only, never a grab);
    // nothing when this session cannot.
    virtual std::unique_ptr<PressWatch> watchPresses(std::function<void(Press)> onPress) = 0;
};

} // namespace sorvane
