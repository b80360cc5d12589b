#pragma once

#include <functional>
#include <optional>
#include <string>

namespace sorvane {

// The global shortcut (Control + Alt + a letter).
class ShortcutService {
public:
    virtual ~ShortcutService() = default;
    // Registers the given key, or the stored or default key when none is given.
    virtual bool registerKey(const std::optional<std::string>& key) = 0;
    virtual std::string key() const = 0;
    virtual std::string status() const = 0;
    virtual void setOnTrigger(std::function<void()> hook) = 0;
};

} // namespace sorvane
