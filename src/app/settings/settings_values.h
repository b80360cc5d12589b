#pragma once

#include "channel/value.h"

#include <string>
#include <string_view>

// Lenient reads of the host's settings snapshot for display: a missing or odd value shows the
// fallback instead of failing the screen.
namespace sorvane::app::settings_values {

inline std::string text(const channel::Map& map, std::string_view key, std::string_view fallback)
{
    auto it = map.find(key);
    return it != map.end() && it->second.isText() ? it->second.asText() : std::string(fallback);
}

inline bool isTrue(const channel::Map& map, std::string_view key)
{
    auto it = map.find(key);
    return it != map.end() && it->second.isBool() && it->second.asBool();
}

inline channel::Map map(const channel::Map& map, std::string_view key)
{
    auto it = map.find(key);
    return it != map.end() && it->second.isMap() ? it->second.asMap() : channel::Map{};
}

} // namespace sorvane::app::settings_values
