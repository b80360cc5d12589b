#pragma once

#include "core/bridge/shortcut_service.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace sorvane {

// The global shortcut Control + Alt + letter as an X11 key grab on the root window (with the
// NumLock and CapsLock variants). Without an X11 connection nothing can be grabbed and
// registration fails with the status text; the tray icon still works.
class X11ShortcutService : public ShortcutService, public QAbstractNativeEventFilter {
public:
    // The letters that may be chosen.
    static const std::vector<std::string>& allowedKeys();

    // `connection` may be null (not on X11). `storedKey` is the saved letter, if any; `store`
    // saves a newly registered one.
    X11ShortcutService(xcb_connection_t* connection, std::optional<std::string> storedKey,
                       std::function<void(const std::string&)> store);
    ~X11ShortcutService() override;

    bool registerKey(const std::optional<std::string>& key) override;
    std::string key() const override { return key_; }
    std::string status() const override { return status_; }
    void setOnTrigger(std::function<void()> hook) override { onTrigger_ = std::move(hook); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        std::uint8_t keycode = 0;
    };
    // Grabs the letter; returns 0 on success or the X error code.
    int grab(const std::string& letter, Grab& out);
    void ungrab(const Grab& grab);

    xcb_connection_t* connection_;
    std::function<void(const std::string&)> store_;
    std::function<void()> onTrigger_;
    std::optional<Grab> current_;
    std::string key_ = "C";
    std::string status_ = "Not registered";
};

} // namespace sorvane
