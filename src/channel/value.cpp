/*
 * Gives Value keyed lookup and typed argument accessors, plus a readable rendering for logs.
 * operator[] returns a shared static null when the value is not a map or the key is absent, so
 * lookups can be chained and read without checks. Each *Arg helper builds on operator[] and
 * returns nullopt unless the entry has exactly the requested kind; list and map results are
 * returned as copies. debugString renders nested lists and maps by calling itself.
 */
#include "channel/value.h"

#include <cstdio>

namespace sorvane::channel {

const Value& Value::operator[](std::string_view key) const
{
    // The function-local static is created once and returned by reference, so the caller's
    // reference stays valid after the call.
    static const Value null;
    if (!isMap())
        return null;
    const auto& m = asMap();
    auto it = m.find(key);
    return it == m.end() ? null : it->second;
}

std::optional<std::string> textArg(const Value& args, std::string_view key)
{
    const Value& v = args[key];
    if (!v.isText())
        return std::nullopt;
    return v.asText();
}

std::optional<bool> boolArg(const Value& args, std::string_view key)
{
    const Value& v = args[key];
    if (!v.isBool())
        return std::nullopt;
    return v.asBool();
}

std::optional<std::int64_t> intArg(const Value& args, std::string_view key)
{
    const Value& v = args[key];
    // There is no conversion between kinds, so a real such as 2.0 under the key gives nullopt.
    if (!v.isInt())
        return std::nullopt;
    return v.asInt();
}

std::optional<List> listArg(const Value& args, std::string_view key)
{
    const Value& v = args[key];
    if (!v.isList())
        return std::nullopt;
    return v.asList();
}

std::optional<Map> mapArg(const Value& args, std::string_view key)
{
    const Value& v = args[key];
    if (!v.isMap())
        return std::nullopt;
    return v.asMap();
}

std::string debugString(const Value& value)
{
    switch (value.kind()) {
    case Value::Kind::null:
        return "null";
    case Value::Kind::boolean:
        return value.asBool() ? "true" : "false";
    case Value::Kind::integer:
        return std::to_string(value.asInt());
    case Value::Kind::real: {
        char buf[64];
        // %.17g prints enough digits to tell any two doubles apart; for example, 0.1 prints as
        // 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", value.asDouble());
        return buf;
    }
    case Value::Kind::text:
        return "\"" + value.asText() + "\"";
    case Value::Kind::bytes:
        return "<" + std::to_string(value.asBytes().size()) + " bytes>";
    case Value::Kind::list: {
        std::string out = "[";
        for (const auto& item : value.asList()) {
            // out starts as one bracket character, so a size above 1 means an item is already
            // written and a separator is needed.
            if (out.size() > 1)
                out += ", ";
            out += debugString(item);
        }
        return out + "]";
    }
    case Value::Kind::map: {
        std::string out = "{";
        for (const auto& [k, v] : value.asMap()) {
            if (out.size() > 1)
                out += ", ";
            out += "\"" + k + "\": " + debugString(v);
        }
        return out + "}";
    }
    }
    // This is reached only if kind() returns a value outside the listed enumerators.
    return "?";
}

} // namespace sorvane::channel
