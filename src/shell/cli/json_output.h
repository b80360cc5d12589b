#pragma once

#include "channel/value.h"

#include <nlohmann/json.hpp>

#include <string>

namespace sorvane {

// A channel value as JSON; byte buffers become lists of numbers.
nlohmann::ordered_json toJson(const channel::Value& value);

// A wire map as JSON with `order` giving the keys that come first, in that order; other keys
// follow sorted.
nlohmann::ordered_json toOrderedJson(const channel::Map& map, std::initializer_list<const char*> order);

// One line of JSON; bytes that are not UTF-8 (file names may hold any) become U+FFFD.
std::string jsonLine(const nlohmann::ordered_json& json);

} // namespace sorvane
