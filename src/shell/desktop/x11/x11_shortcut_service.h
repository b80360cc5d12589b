#pragma once

#include "core/bridge/shortcut_service.h"
#include "shell/desktop/x11/x11_display.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// The global shortcut Ctrl+Alt+letter as a key grab on the root window over Qt's own xcb
// connection, with the CapsLock and NumLock variants so that it fires whatever the lock keys
// are. Each grab is checked: a key another program holds (BadAccess) keeps the previous shortcut
// and puts the X error code in the status. After a keyboard-mapping change the key is grabbed
// again under its new key code.
class X11ShortcutService : public ShortcutService, public QAbstractNativeEventFilter {
public:
    // `storedKey` is the saved letter, if any; `store` saves a newly registered one.
    X11ShortcutService(X11Display display, std::optional<std::string> storedKey,
                       std::function<void(const std::string&)> store);
    ~X11ShortcutService() override;

    bool registerKey(const std::optional<std::string>& key) override;
    std::string key() const override { return key_; }
    std::string status() const override { return status_; }
    void setOnTrigger(std::function<void()> hook) override { onTrigger_ = std::move(hook); }
    // Told the server time of each press of the shortcut, before the trigger.
    void setOnPressTime(std::function<void(std::uint32_t)> hook) { onPressTime_ = std::move(hook); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        std::uint8_t keycode = 0;
    };
    // Grabs the letter; returns 0 on success or the X error code.
    int grab(const std::string& letter, Grab& out);
    void ungrab(const Grab& grab);
    void regrabAfterMappingChange();

    X11Display display_;
    QObject context_; // for calls deferred to the event loop
    std::function<void(const std::string&)> store_;
    std::function<void()> onTrigger_;
    std::function<void(std::uint32_t)> onPressTime_;
    std::optional<Grab> current_;
    std::string key_ = "C";
    std::string status_;
};

} // namespace sorvane
