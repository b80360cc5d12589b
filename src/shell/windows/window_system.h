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
    // Notes the server time of the user's input that opens a window of ours (the shortcut's key
    // press), for the next activateOwn.
    virtual void noteUserTime(unsigned long time) { (void)time; }
    // Asks the window manager to make a shown window of ours the active one, as the answer to the
    // input noted last (once); false when there is no such input and Qt's own request must do.
    virtual bool activateOwn(QWidget& window)
    {
        (void)window;
        return false;
    }

    // Clicks outside `region` (logical pixels of the window) reach the windows beneath; nothing
    // restores the whole window.
    virtual void setInputRegion(QWidget& window, const std::optional<QRegion>& region) = 0;
    // Asks the compositor to blur behind `region`; false when it cannot.
    virtual bool setBlurRegion(QWidget& window, const std::optional<QRegion>& region) = 0;
    // True when a compositor draws translucent windows (else transparent pixels show black).
    virtual bool compositing() const = 0;
    // How many drags have started anywhere since the session began, as far as they can be seen
    // (on X11, a drag source takes the XdndSelection); 0 where they cannot.
    virtual std::uint64_t dragsStarted() const { return 0; }
    // True while a pointer button is held down; false where that cannot be known.
    virtual bool buttonHeld() const { return false; }
    // Reports left and right presses anywhere while the watch lives (listen-only, never a grab);
    // nothing when this session cannot.
    virtual std::unique_ptr<PressWatch> watchPresses(std::function<void(Press)> onPress) = 0;
};

} // namespace sorvane
