/*
 * Turns each `--option KEY=VALUE` text into a typed channel value for the fields an action
 * declares. readOptions finds each key's field, and valueOf picks a parser by the field's kind.
 * The parsers share trimmed and items, so surrounding spaces or tabs, one leading '+', the
 * brackets or braces of a JSON list or object, and quoted page numbers are all taken. Page lists
 * and rotations turn pages counted from 1 into zero-based indexes, bounded by lastPage. A value
 * that does not fit comes back as nullopt, and readOptions turns that into a UsageError worded by
 * expectedValue.
 */
#include "shell/cli/option_values.h"

#include "core/files/file_inspector.h"
#include "shell/cli/usage_error.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace sorvane {

namespace {

// Page numbers people may write; no PDF that inspection accepts has more pages.
constexpr std::int64_t lastPage = FileInspector::maxPages;

std::string_view trimmed(std::string_view text)
{
    // Only spaces and tabs are stripped. Text made of nothing else gives an empty view, which
    // every parser below refuses.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The value is taken only when from_chars reads the whole trimmed text. Trailing characters such
// as "3x", an empty text, or a number beyond int64 all give nullopt.
std::optional<std::int64_t> wholeNumber(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> realNumber(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars can read "inf" or "nan", and isfinite refuses them, so only finite values reach
    // withinBounds.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The comma-separated items of a list, without the brackets or braces of its JSON form.
std::vector<std::string_view> items(std::string_view text)
{
    text = trimmed(text);
    // Outer brackets or braces are removed only when both ends match, so "[1,2" keeps its '[' and
    // then fails to parse as a page.
    if (text.size() >= 2 &&
        ((text.front() == '[' && text.back() == ']') || (text.front() == '{' && text.back() == '}')))
        text = trimmed(text.substr(1, text.size() - 2));
    std::vector<std::string_view> result;
    // Splitting stops when nothing is left after a comma. A trailing comma adds no item, but ",,"
    // gives an empty item that the parsers refuse.
    while (!text.empty()) {
        const auto comma = text.find(',');
        result.push_back(trimmed(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return result;
}

std::optional<std::int64_t> pageNumber(std::string_view text)
{
    text = trimmed(text);
    // JSON object keys such as "1" arrive quoted, so one pair of surrounding quotes is dropped
    // before the number is read.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    auto page = wholeNumber(text);
    if (!page || *page < 1 || *page > lastPage)
        return std::nullopt;
    return page;
}

// "3,1,2", "1-3,5" or "[3, 1, 2]": zero-based indexes in the order written; "5-1" counts down.
// A list longer than any PDF's pages cannot name each page once, so it is refused before it grows.
std::optional<channel::Value> pageList(const std::string& text)
{
    channel::List indexes;
    for (std::string_view item : items(text)) {
        // The search starts at position 1, so a leading '-' is not read as a range. "-3" is then
        // read as a page number, which is below 1 and refused.
        const auto dash = item.find('-', 1);
        const auto first = pageNumber(item.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : pageNumber(item.substr(dash + 1));
        // The check runs before any index of this item is added. It counts the indexes already
        // held plus this range's length less one, so the list cannot grow to lastPage entries or
        // beyond.
        if (!first || !last || static_cast<std::int64_t>(indexes.size()) + std::abs(*last - *first) >= lastPage)
            return std::nullopt;
        const std::int64_t step = *first <= *last ? 1 : -1;
        // The loop checks for `last` after pushing, so a range that counts down ends correctly.
        // For "5-3", it pushes 4, 3, then 2 and stops at page 3.
        for (std::int64_t page = *first;; page += step) {
            indexes.emplace_back(page - 1);
            if (page == *last)
                break;
        }
    }
    // An empty option text, or "[]", has no items, and it is refused rather than passed on as an
    // empty list.
    if (indexes.empty())
        return std::nullopt;
    return indexes;
}

// "1:90,3:-90" or {"1": 90, "3": -90}: degrees by zero-based page index written in decimal.
std::optional<channel::Value> pageRotations(const std::string& text)
{
    channel::Map rotations;
    for (std::string_view item : items(text)) {
        const auto colon = item.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        const auto page = pageNumber(item.substr(0, colon));
        const auto degrees = wholeNumber(item.substr(colon + 1));
        // emplace reports false for a page already given, so "1:90,1:180" is refused instead of
        // keeping one of the two. Degrees are not range-checked here.
        if (!page || !degrees || !rotations.emplace(std::to_string(*page - 1), *degrees).second)
            return std::nullopt;
    }
    if (rotations.empty())
        return std::nullopt;
    return rotations;
}

bool withinBounds(const OptionField& field, double value)
{
    // A missing bound falls back to the value itself, so that side always passes. With minimum 0
    // and no maximum, -1 fails and 1e9 passes.
    return value >= field.minimum.value_or(value) && value <= field.maximum.value_or(value);
}

std::optional<channel::Value> valueOf(const OptionField& field, const std::string& text)
{
    switch (field.kind) {
    case OptionKind::integer:
        if (auto value = wholeNumber(text); value && withinBounds(field, static_cast<double>(*value)))
            return *value;
        return std::nullopt;
    case OptionKind::number:
        if (auto value = realNumber(text); value && withinBounds(field, *value))
            return *value;
        return std::nullopt;
    case OptionKind::boolean:
        // Matched exactly, with no trimming and no other spellings, so "True" or " true" is
        // refused.
        if (text == "true" || text == "false")
            return text == "true";
        return std::nullopt;
    case OptionKind::text:
        return text;
    case OptionKind::pageList:
        return pageList(text);
    case OptionKind::pageRotations:
        return pageRotations(text);
    }
    // Reached only for a kind value outside the cases listed, and it refuses the text.
    return std::nullopt;
}

std::string bounds(const OptionField& field)
{
    if (field.minimum && field.maximum)
        return " from " + decimalText(*field.minimum) + " to " + decimalText(*field.maximum);
    if (field.minimum)
        return " of at least " + decimalText(*field.minimum);
    if (field.maximum)
        return " of at most " + decimalText(*field.maximum);
    return "";
}

std::string keyList(const std::vector<OptionField>& fields)
{
    std::string list;
    for (const auto& field : fields)
        list += (list.empty() ? "" : ", ") + field.key;
    return list;
}

} // namespace

std::string expectedValue(const OptionField& field)
{
    switch (field.kind) {
    case OptionKind::integer:
        return "an integer" + bounds(field);
    case OptionKind::number:
        return "a number" + bounds(field);
    case OptionKind::boolean:
        return "true or false";
    case OptionKind::text:
        return "text";
    case OptionKind::pageList:
        return "a page list counted from 1, such as 3,1,2 or 1-3";
    case OptionKind::pageRotations:
        return "page rotations as page:degrees, pages counted from 1, such as 1:90,3:-90";
    }
    // A kind outside the listed cases is described as text.
    return "text";
}

channel::Map readOptions(const std::string& action, const std::vector<OptionField>& fields,
                         const std::vector<OptionArgument>& given)
{
    channel::Map options;
    for (const OptionArgument& option : given) {
        // Keys are matched exactly against the declared fields. An unknown key stops the whole
        // read at the first one found, and the message lists every key the action declares.
        auto field =
            std::find_if(fields.begin(), fields.end(), [&](const OptionField& f) { return f.key == option.key; });
        if (field == fields.end()) {
            const std::string known =
                fields.empty() ? action + " takes no options" : action + " takes " + keyList(fields);
            throw UsageError("unknown option " + option.key + " (" + known + ")", "run");
        }
        std::optional<channel::Value> value = valueOf(*field, option.value);
        if (!value) {
            throw UsageError(
                "option " + option.key + " expects " + expectedValue(*field) + ", not '" + option.value + "'", "run");
        }
        // A key given twice keeps its last value, since each assignment replaces the one before.
        options[option.key] = std::move(*value);
    }
    return options;
}

} // namespace sorvane
