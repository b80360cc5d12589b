/*
 * Strict readers: each checks a value's kind and returns it, or throws ModelTypeError. The message
 * names the field and the kind it should have had. Keyed readers first take the value under the
 * key, then judge it.
 */
#include "app/models/value_reading.h"

#include "app/models/model_type_error.h"
#include "channel/path_value.h"

namespace sorvane::app::reading {

using channel::List;
using channel::Map;
using channel::Value;

namespace {

[[noreturn]] void fail(std::string_view what, std::string_view expected)
{
    // For example, requireText on a "title" that holds a number throws "title is not text".
    throw ModelTypeError(std::string(what) + " is not " + std::string(expected));
}

} // namespace

const Map& requireMap(const Value& value, std::string_view what)
{
    if (!value.isMap())
        fail(what, "a map");
    return value.asMap();
}

Map mapOrEmpty(const Value& value, std::string_view what)
{
    // Returned by value, unlike requireMap, because the empty map made for null has nothing
    // lasting to refer to.
    if (value.isNull())
        return {};
    return requireMap(value, what);
}

const List& listOrEmpty(const Value& value, std::string_view what)
{
    // A function-local static gives the null case a list that outlives the call, so a reference
    // can be returned just as for a real list.
    static const List empty;
    if (value.isNull())
        return empty;
    if (!value.isList())
        fail(what, "a list");
    return value.asList();
}

std::string requireText(const Value& map, std::string_view key)
{
    const Value& v = map[key];
    if (!v.isText())
        fail(key, "text");
    return v.asText();
}

std::string requirePath(const Value& value, std::string_view what)
{
    auto path = channel::pathOf(value);
    if (!path)
        fail(what, "a path");
    return *path;
}

std::optional<std::string> optionalText(const Value& map, std::string_view key)
{
    const Value& v = map[key];
    if (v.isNull())
        return std::nullopt;
    if (!v.isText())
        fail(key, "text");
    return v.asText();
}

std::int64_t requireInt(const Value& map, std::string_view key)
{
    const Value& v = map[key];
    if (!v.isInt())
        fail(key, "an integer");
    return v.asInt();
}

bool isTrue(const Value& map, std::string_view key)
{
    const Value& v = map[key];
    // Any other kind, including null or the text "true", reads as false without throwing.
    return v.isBool() && v.asBool();
}

} // namespace sorvane::app::reading
