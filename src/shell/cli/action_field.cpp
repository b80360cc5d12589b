/*
 * Formats a double with std::to_chars, giving the shortest text that reads back as the same value.
 */
#include "shell/cli/action_field.h"

#include <array>
#include <charconv>

namespace sorvane {

std::string decimalText(double value)
{
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

} // namespace sorvane
