#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::universal {

// One block of 7-Zip's technical listing ("7zz l -slt -ba"): each field name with its value.
using ListingEntry = std::map<std::string, std::string, std::less<>>;

// An archive may hold at most this many entries with a path, and expand to at most this many
// bytes, both as listed and on disk after extraction.
inline constexpr std::size_t maxArchiveEntries = 10'000;
inline constexpr std::uint64_t maxExpandedBytes = 536'870'912;

inline constexpr const char* unsafeListingText = "This archive contains unsafe paths, links or too much expanded data.";
inline constexpr const char* emptyArchiveText = "This archive is empty or cannot be inspected safely.";
inline constexpr const char* unsafeContentsText = "Unsafe archive contents were rejected.";

// The blocks of a technical listing, in order. The output is read as UTF-8 (malformed sequences
// become U+FFFD); blocks are separated by blank lines; in each line the field name is what comes
// before the first " = " and the value everything after it; lines without " = " are ignored and a
// later line with the same name replaces the earlier value.
std::vector<ListingEntry> parseListing(std::string_view output);

// The listed size of an entry: its "Size" field as a decimal integer, 0 when it is missing or
// not a number. Sizes too large to represent count as the largest value, never as 0.
std::uint64_t listedSize(const ListingEntry& entry);

// Whether one entry by itself would write outside the extraction folder or make a link: an
// absolute path, a backslash, a ".." component, a colon, a NUL, a symbolic or hard link, a Mode
// that is neither a file nor a folder, or Attributes with the link letter.
bool unsafeEntry(const ListingEntry& entry);

// Checks every entry that has a "Path" (others, such as the archive's own header block, are
// skipped): unsafe entries, more than maxArchiveEntries entries or more than maxExpandedBytes
// listed bytes fail with unsafeListingText; no entry at all fails with emptyArchiveText. Returns
// the number of entries.
std::size_t checkListing(const std::vector<ListingEntry>& entries);

} // namespace sorvane::universal
