/*
 * Converts channel values to nlohmann::ordered_json, recursing through lists and maps, and prints
 * a JSON value as one line of text.
 */
#include "shell/cli/json_output.h"

#include <algorithm>

namespace sorvane {

nlohmann::ordered_json toJson(const channel::Value& value)
{
    using Kind = channel::Value::Kind;
    switch (value.kind()) {
    case Kind::null:
        return nullptr;
    case Kind::boolean:
        return value.asBool();
    case Kind::integer:
        return value.asInt();
    case Kind::real:
        return value.asDouble();
    case Kind::text:
        return value.asText();
    case Kind::bytes:
        return value.asBytes();
    case Kind::list: {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& item : value.asList())
            list.push_back(toJson(item));
        return list;
    }
    case Kind::map:
        return toOrderedJson(value.asMap(), {});
    }
    // Reached only for a kind outside the enumerators; it becomes JSON null.
    return nullptr;
}

nlohmann::ordered_json toOrderedJson(const channel::Map& map, std::initializer_list<const char*> order)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // Keys named in order come first, in that order, and are skipped when absent; the map's other
    // keys follow in its iteration order. With order path, name and a map holding name, kind and
    // path, the output reads path, name, kind.
    for (const char* key : order) {
        if (const auto it = map.find(key); it != map.end())
            json[it->first] = toJson(it->second);
    }
    for (const auto& [key, item] : map) {
        // The key by name, not the binding: clang 14 does not let lambdas capture structured bindings.
        const std::string& name = key;
        if (std::find_if(order.begin(), order.end(), [&](const char* k) { return name == k; }) == order.end())
            json[key] = toJson(item);
    }
    return json;
}

std::string jsonLine(const nlohmann::ordered_json& json)
{
    // Indent -1 gives a compact dump without inner line breaks, and replace turns invalid UTF-8
    // into U+FFFD instead of throwing, so each value is exactly one line.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

} // namespace sorvane
