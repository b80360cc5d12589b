/*
 * Parses an archive tool's technical listing into one field map per block and vets it before
 * anything is extracted. parseListing decodes the bytes as UTF-8, splits blocks at blank lines and
 * fields at the first " = ". listedSize, unsafeEntry and checkListing then read each block's Path,
 * Size, link, Mode and Attributes fields. ConversionFailure is thrown for unsafe paths or links,
 * too many entries, too many bytes, or no entries at all.
 */
#include "core/universal/archive_listing.h"

#include "core/base/conversion_failure.h"
#include "core/platform/unicode_text.h"

#include <algorithm>
#include <limits>

namespace sorvane::universal {

namespace {

constexpr std::string_view fieldSeparator = " = ";

// The listing as valid UTF-8: every malformed sequence becomes U+FFFD.
std::string decodedUtf8(std::string_view bytes)
{
    // The loop relies on nextUtf8CodePoint moving pos forward past each sequence it reads,
    // malformed ones included.
    std::string text;
    text.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size())
        appendUtf8(text, nextUtf8CodePoint(bytes, pos));
    return text;
}

// Lines of one block; a carriage return ends a line too, so that a value can never carry one.
void addLines(std::string_view block, ListingEntry& entry)
{
    std::size_t start = 0;
    // The <= bound also visits the empty piece after a final line break. A "\r\n" pair yields an
    // empty line between its two characters. Neither holds a separator, so both are ignored.
    while (start <= block.size()) {
        std::size_t end = block.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = block.size();
        const std::string_view line = block.substr(start, end - start);
        // The split is at the first separator, so a value may itself contain " = ": "Comment = a =
        // b" stores Comment as "a = b".
        if (const auto at = line.find(fieldSeparator); at != std::string_view::npos)
            entry.insert_or_assign(std::string(line.substr(0, at)),
                                   std::string(line.substr(at + fieldSeparator.size())));
        start = end + 1;
    }
}

std::string_view field(const ListingEntry& entry, std::string_view name)
{
    const auto it = entry.find(name);
    // A missing field reads as an empty view, which every caller treats the same as an empty
    // value.
    return it == entry.end() ? std::string_view{} : std::string_view(it->second);
}

bool hasParentComponent(std::string_view path)
{
    std::size_t start = 0;
    // Each '/'-separated component is compared whole, so "a..b" and "..." pass while "a/../b",
    // "../x" and a bare ".." fail.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

bool unsafePath(std::string_view path)
{
    // Any one test rejects the path: a leading slash, a backslash, a ".." component, a colon or an
    // embedded NUL.
    return path.starts_with('/') || path.find('\\') != std::string_view::npos || hasParentComponent(path) ||
           path.find(':') != std::string_view::npos || path.find('\0') != std::string_view::npos;
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b)
{
    // The sum sticks at the maximum instead of wrapping, so one huge listed size cannot bring the
    // running total back below the cap.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

} // namespace

std::vector<ListingEntry> parseListing(std::string_view output)
{
    const std::string text = decodedUtf8(output);
    const std::string_view view(text);
    std::vector<ListingEntry> entries;
    std::size_t start = 0;
    // Blocks end at each "\n\n". Output ending in a blank line also yields one empty trailing
    // entry from the <= bound, and checkListing skips it because it has no Path.
    while (start <= view.size()) {
        std::size_t end = view.find("\n\n", start);
        if (end == std::string_view::npos)
            end = view.size();
        ListingEntry entry;
        addLines(view.substr(start, end - start), entry);
        entries.push_back(std::move(entry));
        start = end + 2;
    }
    return entries;
}

std::uint64_t listedSize(const ListingEntry& entry)
{
    const std::string_view size = field(entry, "Size");
    // Only plain decimal digits count: an empty field, "-5" or "12 " all give 0.
    if (size.empty() || !std::all_of(size.begin(), size.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    std::uint64_t value = 0;
    for (const char digit : size) {
        const auto d = static_cast<std::uint64_t>(digit - '0');
        // The bound is tested before multiplying, so value * 10 + d never wraps. A size too long
        // for 64 bits returns the maximum, which then exceeds maxExpandedBytes in checkListing.
        if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
            return std::numeric_limits<std::uint64_t>::max();
        value = value * 10 + d;
    }
    return value;
}

bool unsafeEntry(const ListingEntry& entry)
{
    if (unsafePath(field(entry, "Path")))
        return true;
    // A non-empty link field rejects the entry, whatever its target.
    if (!field(entry, "Symbolic Link").empty() || !field(entry, "Hard Link").empty())
        return true;
    const std::string_view mode = field(entry, "Mode");
    // The first character of Mode is the entry type: "-" and "d" pass, "lrwxr-xr-x" is rejected,
    // and an empty or absent Mode passes.
    if (!mode.empty() && mode.front() != '-' && mode.front() != 'd')
        return true;
    // An absent Attributes field reads as empty and passes.
    return field(entry, "Attributes").find('l') != std::string_view::npos;
}

std::size_t checkListing(const std::vector<ListingEntry>& entries)
{
    std::size_t count = 0;
    std::uint64_t expanded = 0;
    for (const ListingEntry& entry : entries) {
        // Blocks without a Path count toward neither the entry limit nor the byte limit.
        if (!entry.contains("Path"))
            continue;
        ++count;
        expanded = saturatingAdd(expanded, listedSize(entry));
        // Limits are tested after each addition, so failure comes at the first entry past one: the
        // 10,001st path, or the entry whose size pushes the total over maxExpandedBytes.
        if (unsafeEntry(entry) || count > maxArchiveEntries || expanded > maxExpandedBytes)
            throw ConversionFailure::message(unsafeListingText);
    }
    // Reached when no block had a Path, which includes empty output.
    if (count == 0)
        throw ConversionFailure::message(emptyArchiveText);
    return count;
}

} // namespace sorvane::universal
