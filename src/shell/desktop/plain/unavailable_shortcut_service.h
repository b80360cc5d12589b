#pragma once

#include "core/bridge/shortcut_service.h"
#include "shell/desktop/shell_texts.h"

namespace sorvane {

// The global shortcut where sorvane cannot register one itself: the chosen key is kept (and
// stored) so that it survives a later X11 session, and the status says how to bind
// `sorvane open` with the desktop's own shortcut settings.
class UnavailableShortcutService : public ShortcutService {
public:
    UnavailableShortcutService(std::optional<std::string> storedKey, std::function<void(const std::string&)> store);
    bool registerKey(const std::optional<std::string>& key) override;
    std::string key() const override { return key_; }
    std::string status() const override { return texts::shortcutNeedsDesktopBinding; }
    void setOnTrigger(std::function<void()>) override {}

private:
    std::function<void(const std::string&)> store_;
    std::string key_ = "C";
};

} // namespace sorvane
