/*
 * Every number reader goes through readNumber, which turns the option's channel Value into a
 * double, and then checkedNumber, which applies the fallback and the inclusive bounds and throws
 * ConversionFailure with rangeMessage. integer adds a whole-number test after the bounds check.
 * The OptionField overloads turn a field into key, default and bounds, and a missing bound becomes
 * an infinity. decimal and displayKey build the text of every message, and color and writer are
 * standalone helpers.
 */
#include "core/universal/option_readers.h"

#include "core/base/conversion_failure.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

namespace sorvane::universal {
namespace {

// The whole text as a number; a leading "+" is allowed, surrounding white space is not. Parsed
// without the process locale, so "2.5" reads the same under every language setting.
std::optional<double> parseNumber(std::string_view text)
{
    // Strips one leading "+" so "+2" reads as 2; "+-2" and "++2" keep it and then fail, and a lone
    // "+" is left for from_chars to reject.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    double value = 0;
    const char* end = text.data() + text.size();
    auto [last, error] = std::from_chars(text.data(), end, value);
    // from_chars would also reject empty text, and last != end refuses trailing characters such as
    // "2.5 " or "2px".
    if (text.empty() || error != std::errc{} || last != end)
        return std::nullopt;
    return value;
}

// The option as a real number: numbers of every kind (booleans count as 0 and 1) and numeric text.
std::optional<double> readNumber(const channel::Map& options, std::string_view key)
{
    auto found = options.find(key);
    if (found == options.end())
        return std::nullopt;
    const channel::Value& value = found->second;
    switch (value.kind()) {
    case channel::Value::Kind::boolean:
        return value.asBool() ? 1.0 : 0.0;
    case channel::Value::Kind::integer:
        return static_cast<double>(value.asInt());
    case channel::Value::Kind::real:
        return value.asDouble();
    case channel::Value::Kind::text:
        return parseNumber(value.asText());
    default:
        // Any other kind reads as absent, so the caller's fallback applies.
        return std::nullopt;
    }
}

double checkedNumber(const channel::Map& options, std::string_view key, double fallback, double minimum, double maximum)
{
    // A missing or unreadable option takes the fallback, which is then bounds-checked like any
    // supplied value.
    double value = readNumber(options, key).value_or(fallback);
    // isfinite comes first because NaN fails both comparisons and would otherwise pass; infinities
    // and NaN get the range message.
    if (!std::isfinite(value) || value < minimum || value > maximum)
        throw ConversionFailure::message(rangeMessage(key, minimum, maximum));
    return value;
}

double numericDefault(const OptionField& field)
{
    const channel::Value& value = field.defaultValue;
    return value.isInt() ? static_cast<double>(value.asInt()) : value.asDouble();
}

double lowest(const OptionField& field)
{
    // A missing minimum becomes negative infinity, so no value is rejected on that side.
    return field.minimum.value_or(-std::numeric_limits<double>::infinity());
}

double highest(const OptionField& field)
{
    return field.maximum.value_or(std::numeric_limits<double>::infinity());
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isAsciiLetterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::int64_t integer(const channel::Map& options, std::string_view key, std::int64_t fallback, std::int64_t minimum,
                     std::int64_t maximum)
{
    // The bounds are checked before the whole-number test: with bounds 1 and 2, "1.5" fails as not
    // whole and "3" fails as out of range.
    double value = checkedNumber(options, key, static_cast<double>(fallback), static_cast<double>(minimum),
                                 static_cast<double>(maximum));
    if (value != std::trunc(value))
        throw ConversionFailure::message(wholeNumberMessage(key));
    return static_cast<std::int64_t>(value);
}

double number(const channel::Map& options, std::string_view key, double fallback, double minimum, double maximum)
{
    return checkedNumber(options, key, fallback, minimum, maximum);
}

std::int64_t integer(const channel::Map& options, const OptionField& field)
{
    // The field's default and bounds are converted to int64 by truncation toward zero before the
    // integer reader checks them.
    return integer(options, field.key, static_cast<std::int64_t>(numericDefault(field)),
                   static_cast<std::int64_t>(lowest(field)), static_cast<std::int64_t>(highest(field)));
}

double number(const channel::Map& options, const OptionField& field)
{
    return number(options, field, numericDefault(field));
}

double number(const channel::Map& options, const OptionField& field, double fallback)
{
    return checkedNumber(options, field.key, fallback, lowest(field), highest(field));
}

std::string color(const channel::Map& options)
{
    auto found = options.find("color");
    // A color option that is present but not text falls back to the default instead of failing.
    std::string value = (found != options.end() && found->second.isText()) ? found->second.asText() : defaultColor;
    // Exactly seven characters, "#" then six hex digits, so "#fff" and "FFFFFF" are refused; the
    // letter case is kept as given.
    bool valid = value.size() == 7 && value.front() == '#';
    for (std::size_t i = 1; valid && i < value.size(); ++i)
        valid = isHexDigit(value[i]);
    if (!valid)
        throw ConversionFailure::message(colorText);
    return value;
}

std::string writer(std::string_view target)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> writers{{
        {"md", "markdown"},
        {"txt", "plain"},
        {"epub", "epub3"},
    }};
    for (const auto& [from, to] : writers)
        if (target == from)
            return std::string(to);
    return std::string(target);
}

std::string decimal(double value)
{
    // Fixed notation in its shortest form that reads back as the same double; 64 characters
    // hold every value the option bounds allow with room to spare, 400 hold any finite double.
    std::array<char, 400> buffer{};
    auto [last, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    // On failure std::to_string gives fixed notation with six decimals.
    if (error != std::errc{})
        return std::to_string(value);
    std::string text(buffer.data(), last);
    // to_chars writes whole values without a point, so 12 gives "12" and then "12.0"; "inf" and
    // "nan" are left as they are.
    if (std::isfinite(value) && text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

std::string displayKey(std::string_view key)
{
    std::string text;
    text.reserve(key.size());
    bool wordStart = true;
    for (char c : key) {
        text += wordStart ? upper(c) : lower(c);
        // A word starts after any character that is not an ASCII letter or digit, so
        // "segment_seconds" becomes "Segment_Seconds".
        wordStart = !isAsciiLetterOrDigit(c);
    }
    return text;
}

std::string rangeMessage(std::string_view key, double minimum, double maximum)
{
    return displayKey(key) + " must be between " + decimal(minimum) + " and " + decimal(maximum) + ".";
}

std::string wholeNumberMessage(std::string_view key)
{
    return displayKey(key) + " must be a whole number.";
}

} // namespace sorvane::universal
