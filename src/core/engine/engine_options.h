#pragma once

#include "channel/value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// Typed reads of a job's options. A value of another type counts as absent; numbers that arrive
// as the other numeric kind are accepted when they carry the same value (a JSON "1" for a real,
// a whole 1600.0 for an integer).
std::optional<std::string> optionText(const channel::Map& options, std::string_view key);
std::optional<double> optionReal(const channel::Map& options, std::string_view key);
std::optional<std::int64_t> optionInteger(const channel::Map& options, std::string_view key);
// A list whose every item is an integer; absent when any item is not.
std::optional<std::vector<std::int64_t>> optionIntegerList(const channel::Map& options, std::string_view key);
// A map whose every value is an integer; absent when any value is not.
std::optional<std::vector<std::pair<std::string, std::int64_t>>> optionIntegerMap(const channel::Map& options,
                                                                                  std::string_view key);

} // namespace sorvane
