/*
 * Gives typed access to values in a channel map. find yields null for an absent key, and
 * integerValue converts a value to an integer only when that loses nothing. The list and map
 * readers apply integerValue to each item.
 */
#include "core/engine/engine_options.h"

#include <cmath>

namespace sorvane {

namespace {

const channel::Value* find(const channel::Map& options, std::string_view key)
{
    auto it = options.find(key);
    return it == options.end() ? nullptr : &it->second;
}

std::optional<std::int64_t> integerValue(const channel::Value& value)
{
    if (value.isInt())
        return value.asInt();
    if (value.isDouble()) {
        const double d = value.asDouble();
        // Only finite whole reals below 9e15 in magnitude convert. That range lies within 2^53,
        // where doubles hold every integer exactly, so 2.5, NaN and 1e16 are rejected.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e15)
            return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> optionText(const channel::Map& options, std::string_view key)
{
    const channel::Value* value = find(options, key);
    if (value == nullptr || !value->isText())
        return std::nullopt;
    return value->asText();
}

std::optional<double> optionReal(const channel::Map& options, std::string_view key)
{
    const channel::Value* value = find(options, key);
    if (value == nullptr)
        return std::nullopt;
    if (value->isDouble())
        return value->asDouble();
    if (value->isInt())
        return static_cast<double>(value->asInt());
    return std::nullopt;
}

std::optional<std::int64_t> optionInteger(const channel::Map& options, std::string_view key)
{
    const channel::Value* value = find(options, key);
    return value == nullptr ? std::nullopt : integerValue(*value);
}

std::optional<std::vector<std::int64_t>> optionIntegerList(const channel::Map& options, std::string_view key)
{
    const channel::Value* value = find(options, key);
    if (value == nullptr || !value->isList())
        return std::nullopt;
    std::vector<std::int64_t> result;
    for (const channel::Value& item : value->asList()) {
        auto number = integerValue(item);
        // A single bad item voids the whole list: [1, 2.5] is absent, not [1].
        if (!number)
            return std::nullopt;
        result.push_back(*number);
    }
    return result;
}

std::optional<std::vector<std::pair<std::string, std::int64_t>>> optionIntegerMap(const channel::Map& options,
                                                                                  std::string_view key)
{
    const channel::Value* value = find(options, key);
    if (value == nullptr || !value->isMap())
        return std::nullopt;
    std::vector<std::pair<std::string, std::int64_t>> result;
    // Pairs keep the order in which the map iterates its names.
    for (const auto& [name, item] : value->asMap()) {
        auto number = integerValue(item);
        if (!number)
            return std::nullopt;
        result.emplace_back(name, *number);
    }
    return result;
}

} // namespace sorvane
