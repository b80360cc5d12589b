#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorvane {

// A property list that cannot be read: not a property list, malformed, or beyond the reader's
// bounds. what() says what was wrong (for diagnostics; callers show their own message).
class PropertyListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A date of a property list: seconds since 2001-01-01 00:00:00 UTC.
struct PropertyListDate {
    double secondsSinceReferenceDate = 0;
    bool operator==(const PropertyListDate&) const = default;
};

// One value of a property list. Strings are UTF-8.
class PropertyListValue {
public:
    using Dictionary = std::map<std::string, PropertyListValue, std::less<>>;
    using Array = std::vector<PropertyListValue>;
    using Data = std::vector<std::uint8_t>;

    // In the order of the alternatives of the stored variant.
    enum class Kind { dictionary, array, string, data, integer, real, boolean, date };

    PropertyListValue() = default;
    PropertyListValue(Dictionary d) : value_(std::move(d)) {}
    PropertyListValue(Array a) : value_(std::move(a)) {}
    PropertyListValue(std::string s) : value_(std::move(s)) {}
    PropertyListValue(const char* s) : value_(std::string(s)) {}
    PropertyListValue(Data d) : value_(std::move(d)) {}
    PropertyListValue(std::int64_t i) : value_(i) {}
    PropertyListValue(int i) : value_(std::int64_t{i}) {}
    PropertyListValue(double r) : value_(r) {}
    PropertyListValue(bool b) : value_(b) {}
    PropertyListValue(PropertyListDate d) : value_(d) {}

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool is(Kind k) const { return kind() == k; }

    // Accessors for a value known to be of the kind; they throw std::bad_variant_access otherwise.
    const Dictionary& dictionary() const { return std::get<Dictionary>(value_); }
    const Array& array() const { return std::get<Array>(value_); }
    const std::string& string() const { return std::get<std::string>(value_); }
    const Data& data() const { return std::get<Data>(value_); }
    std::int64_t integer() const { return std::get<std::int64_t>(value_); }
    double real() const { return std::get<double>(value_); }
    bool boolean() const { return std::get<bool>(value_); }
    PropertyListDate date() const { return std::get<PropertyListDate>(value_); }

    // The entry under `key` of a dictionary; nullptr when absent or when this is no dictionary.
    const PropertyListValue* find(std::string_view key) const;

    bool operator==(const PropertyListValue& other) const;

private:
    std::variant<Dictionary, Array, std::string, Data, std::int64_t, double, bool, PropertyListDate> value_;
};

// Bounds against hostile input.
inline constexpr std::size_t propertyListMaxDepth = 256;
// Values materialised in one read; a binary list may share objects, so this is what stops a
// small file that references one array from many places from expanding without end.
inline constexpr std::size_t propertyListMaxValues = 1'000'000;
// Bytes of strings and data materialised in one read.
inline constexpr std::size_t propertyListMaxPayloadBytes = 268'435'456;

// Reads a binary ("bplist00") or XML property list. Throws PropertyListError.
PropertyListValue readPropertyList(std::span<const std::uint8_t> bytes);

// The two formats on their own.
PropertyListValue readBinaryPropertyList(std::span<const std::uint8_t> bytes);
PropertyListValue readXmlPropertyList(std::string_view text);

} // namespace sorvane
