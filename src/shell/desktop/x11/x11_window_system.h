#pragma once

#include "shell/desktop/x11/x11_display.h"
#include "shell/windows/window_system.h"

#include <QAbstractNativeEventFilter>

namespace sorvane {

class X11RawInput;

// The window system of an X11 session: the EWMH active window and activation, WM_CLASS, the
// SHAPE extension's input shape, KWin's blur-behind region, the compositor's selection and raw
// pointer presses. Requests go over Qt's own connection, presses over sorvane's raw-input one.
class X11WindowSystem : public WindowSystem, public QAbstractNativeEventFilter {
public:
    // `rawInput` may be null (no XInput 2.2): then presses elsewhere cannot be watched.
    X11WindowSystem(X11Display display, std::shared_ptr<X11RawInput> rawInput);
    ~X11WindowSystem() override;

    std::optional<WindowId> activeWindow() const override;
    std::vector<std::string> windowClasses(WindowId window) const override;
    std::optional<std::int64_t> windowProcess(WindowId window) const override;
    void activate(WindowId window) override;
    void noteUserTime(unsigned long time) override { userTime_ = static_cast<std::uint32_t>(time); }
    bool activateOwn(QWidget& window) override;
    void setInputRegion(QWidget& window, const std::optional<QRegion>& region) override;
    bool setBlurRegion(QWidget& window, const std::optional<QRegion>& region) override;
    bool compositing() const override;
    std::unique_ptr<PressWatch> watchPresses(std::function<void(Press)> onPress) override;
    std::uint64_t dragsStarted() const override { return dragsStarted_; }
    bool buttonHeld() const override;

    // Counts the owner changes of XdndSelection (installed on Qt's event dispatcher).
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    X11Display display_;
    std::shared_ptr<X11RawInput> rawInput_;
    bool shapeAvailable_ = false;
    std::uint32_t userTime_ = 0;
    std::uint8_t xfixesEvent_ = 0; // the first event code of XFixes; 0 without it
    xcb_atom_t dndSelection_ = XCB_ATOM_NONE;
    std::uint64_t dragsStarted_ = 0;
};

} // namespace sorvane
