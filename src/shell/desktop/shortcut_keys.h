#pragma once

#include <string>
#include <vector>

namespace sorvane {

// The letters the global shortcut may use with Ctrl+Alt, in the order the settings offer them.
inline const std::vector<std::string>& shortcutKeys()
{
    static const std::vector<std::string> keys{"C", "X", "V", "F", "K"};
    return keys;
}

inline bool isShortcutKey(const std::string& key)
{
    for (const auto& allowed : shortcutKeys())
        if (allowed == key)
            return true;
    return false;
}

} // namespace sorvane
