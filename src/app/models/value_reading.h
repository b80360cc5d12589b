#pragma once

#include "channel/value.h"

#include <optional>
#include <string>
#include <string_view>

// Strict reads of host values for the palette's models. Unlike the channel's lenient argument
// readers, a value of the wrong kind is a ModelTypeError here: the host promised that kind.
namespace sorvane::app::reading {

// The value as a map; throws unless it is one.
const channel::Map& requireMap(const channel::Value& value, std::string_view what);

// The value as a map, with null read as an empty map; throws for any other kind.
channel::Map mapOrEmpty(const channel::Value& value, std::string_view what);

// The value as a list, with null read as an empty list; throws for any other kind.
const channel::List& listOrEmpty(const channel::Value& value, std::string_view what);

// The text under key; throws when it is absent or not text.
std::string requireText(const channel::Value& map, std::string_view key);

// A path: text, or bytes for a name that is not UTF-8 (kept as the same bytes); throws for any
// other kind.
std::string requirePath(const channel::Value& value, std::string_view what);

// The text under key, or nullopt when it is absent or null; throws for any other kind.
std::optional<std::string> optionalText(const channel::Value& map, std::string_view key);

// The integer under key; throws when it is absent or not an integer.
std::int64_t requireInt(const channel::Value& map, std::string_view key);

// True exactly when the value under key is the boolean true.
bool isTrue(const channel::Value& map, std::string_view key);

} // namespace sorvane::app::reading
