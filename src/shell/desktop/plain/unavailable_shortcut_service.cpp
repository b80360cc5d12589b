/*
 * Keeps and stores the chosen shortcut letter without registering it, so registration always
 * reports failure.
 */
#include "shell/desktop/plain/unavailable_shortcut_service.h"

#include "shell/desktop/shortcut_keys.h"

namespace sorvane {

UnavailableShortcutService::UnavailableShortcutService(std::optional<std::string> storedKey,
                                                       std::function<void(const std::string&)> store)
    : store_(std::move(store))
{
    // A stored key outside the allowed letters is ignored, leaving the default.
    if (storedKey && isShortcutKey(*storedKey))
        key_ = *storedKey;
}

bool UnavailableShortcutService::registerKey(const std::optional<std::string>& key)
{
    std::string k = key.value_or(key_);
    if (!isShortcutKey(k))
        return false;
    // Stores only a changed key; a null store callback skips storing.
    if (k != key_ && store_)
        store_(k);
    key_ = k;
    // Nothing is registered: the desktop's own binding runs `sorvane open`.
    return false;
}

} // namespace sorvane
