/*
 * Turns page-range text into zero-based page indexes. Blank text selects every page. Otherwise
 * each comma part is trimmed, split at hyphens, and its numbers are checked against the page
 * count. Any bad part throws the same ConversionFailure.
 */
#include "core/engine/page_range.h"

#include "core/base/conversion_failure.h"

#include <charconv>
#include <optional>
#include <vector>

namespace sorvane {

namespace {

[[noreturn]] void invalidRange()
{
    throw ConversionFailure::message("Use page ranges such as 1-3, 5 within this document.");
}

std::string_view trimmed(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    for (;;) {
        // The piece is pushed before the search result is checked, so there is always at least one
        // piece: "1," gives "1" and an empty piece, which pageNumber refuses.
        const auto at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return pieces;
        text.remove_prefix(at + 1);
    }
}

// A decimal page number with an optional leading plus sign; nothing else, no spaces.
std::optional<long long> pageNumber(std::string_view piece)
{
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    if (piece.empty())
        return std::nullopt;
    for (char c : piece) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    long long value = 0;
    // Too many digits for long long make from_chars report out of range, which counts as no
    // number.
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size())
        return std::nullopt;
    return value;
}

} // namespace

std::set<int> pageRange(std::string_view text, int pageCount)
{
    std::set<int> pages;
    if (trimmed(text).empty()) {
        for (int i = 0; i < pageCount; ++i)
            pages.insert(i);
        return pages;
    }
    for (std::string_view part : split(text, ',')) {
        // Only the part's ends are trimmed, so "1 - 3" gives "1 " and " 3", both refused.
        const std::vector<std::string_view> pieces = split(trimmed(part), '-');
        if (pieces.size() > 2)
            invalidRange();
        const auto start = pageNumber(pieces.front());
        if (!start || *start < 1 || *start > pageCount)
            invalidRange();
        // A single page has one piece, so front and back are the same and "5" reads as 5-5.
        const auto end = pageNumber(pieces.back());
        if (!end || *end < *start || *end > pageCount)
            invalidRange();
        for (long long page = *start; page <= *end; ++page)
            pages.insert(static_cast<int>(page - 1));
    }
    return pages;
}

} // namespace sorvane
