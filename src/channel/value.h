#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorvane::channel {

class Value;

using List = std::vector<Value>;
using Map = std::map<std::string, Value, std::less<>>;
using Bytes = std::vector<std::uint8_t>;

// One value that crosses the method channel: null, boolean, 64-bit integer, double, UTF-8 text,
// byte buffer, list or map with text keys.
class Value {
public:
    enum class Kind { null, boolean, integer, real, text, bytes, list, map };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : data_(b) {}
    Value(int i) : data_(std::int64_t{i}) {}
    Value(std::int64_t i) : data_(i) {}
    Value(double d) : data_(d) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(std::string s) : data_(std::move(s)) {}
    Value(std::string_view s) : data_(std::string(s)) {}
    Value(Bytes b) : data_(std::move(b)) {}
    Value(List l) : data_(std::move(l)) {}
    Value(Map m) : data_(std::move(m)) {}

    Kind kind() const { return static_cast<Kind>(data_.index()); }

    bool isNull() const { return kind() == Kind::null; }
    bool isBool() const { return kind() == Kind::boolean; }
    bool isInt() const { return kind() == Kind::integer; }
    bool isDouble() const { return kind() == Kind::real; }
    bool isText() const { return kind() == Kind::text; }
    bool isBytes() const { return kind() == Kind::bytes; }
    bool isList() const { return kind() == Kind::list; }
    bool isMap() const { return kind() == Kind::map; }

    // Accessors for a value known to be of the kind; they throw std::bad_variant_access otherwise.
    bool asBool() const { return std::get<bool>(data_); }
    std::int64_t asInt() const { return std::get<std::int64_t>(data_); }
    double asDouble() const { return std::get<double>(data_); }
    const std::string& asText() const { return std::get<std::string>(data_); }
    const Bytes& asBytes() const { return std::get<Bytes>(data_); }
    const List& asList() const { return std::get<List>(data_); }
    const Map& asMap() const { return std::get<Map>(data_); }
    List& asList() { return std::get<List>(data_); }
    Map& asMap() { return std::get<Map>(data_); }

    // Map lookup that treats a missing key as null; a non-map value has no keys.
    const Value& operator[](std::string_view key) const;

    friend bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, List, Map> data_;
};

// Typed reads of a key of an argument map: a missing key, or one that holds another kind, reads as
// absent. A value that is not a map has no keys.
std::optional<std::string> textArg(const Value& args, std::string_view key);
std::optional<bool> boolArg(const Value& args, std::string_view key);
std::optional<std::int64_t> intArg(const Value& args, std::string_view key);
std::optional<List> listArg(const Value& args, std::string_view key);
std::optional<Map> mapArg(const Value& args, std::string_view key);

// A short readable rendering for test failure messages and diagnostics.
std::string debugString(const Value& value);

} // namespace sorvane::channel
