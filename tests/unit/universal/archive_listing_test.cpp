// The 7-Zip listing parser and the safety rules that every listed entry must pass before an
// archive is extracted.
#include "core/base/conversion_failure.h"
#include "core/universal/archive_listing.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane::universal {
namespace {

// The outcome of checking a listing: the entry count, or the failure text.
std::string verdictOf(const std::string& listing)
{
    // checkListing returns the entry count when every entry passes, and a failure is a
    // ConversionFailure whose description becomes the verdict. Either way each row compares a
    // single string.
    try {
        return std::to_string(checkListing(parseListing(listing)));
    } catch (const ConversionFailure& failure) {
        return failure.description();
    }
}

// Builds one listing block in field form with a fixed size of 3 bytes; extra adds fields such as
// Mode or the link fields.
std::string block(const std::string& path, const std::string& extra = "")
{
    return "Path = " + path + "\nFolder = -\nSize = 3\n" + extra;
}

// Blank lines between blocks separate the entries, and the names are all different so only the
// count varies.
std::string entries(std::size_t count)
{
    std::string listing;
    for (std::size_t i = 0; i < count; ++i)
        listing += block("file-" + std::to_string(i)) + "\n";
    return listing;
}

struct ListingRow {
    const char* name;
    std::string listing;
    std::string verdict;
};

void PrintTo(const ListingRow& row, std::ostream* out)
{
    *out << row.name;
}

class ListingCheck : public ::testing::TestWithParam<ListingRow> {};

TEST_P(ListingCheck, GivesTheCountOrTheExactFailure)
{
    EXPECT_EQ(verdictOf(GetParam().listing), GetParam().verdict);
}

// Rows compare against the exact failure texts: unsafe for a refused entry, and empty when no
// block has a path.
const std::string unsafe = unsafeListingText;
const std::string empty = emptyArchiveText;

// The rows show a limit of 10000 entries and 536870912 bytes in all, which is two entries of
// 268435456. A size too large for any integer still counts as too large, while a negative or
// non-decimal size counts as zero. A block without a Path is skipped, a later field replaces an
// earlier one, a carriage return also ends a line, and a line needs " = " to count as a field.
INSTANTIATE_TEST_SUITE_P(
    Rows, ListingCheck,
    ::testing::Values(
        ListingRow{"FileAndFolder",
                   block("docs", "Mode = drwxr-xr-x\n") + "\n" + block("docs/a.txt", "Mode = -rw-r--r--\n"), "2"},
        ListingRow{"HeaderBlockWithoutPathIsSkipped", "Type = zip\nPhysical Size = 22\n\n" + block("a.txt"), "1"},
        ListingRow{"DoubleDotInsideANameIsFine", block("a..b/..c"), "1"},
        ListingRow{"NonAsciiName", block("Relatório.final.pdf"), "1"},
        ListingRow{"EmptyLinkFieldsAreFine", block("a", "Symbolic Link = \nHard Link = \n"), "1"},
        ListingRow{"WindowsAttributes", block("a", "Attributes = A -rw-r--r--\n"), "1"},
        ListingRow{"ParentComponent", block("docs/../../etc/passwd"), unsafe},
        ListingRow{"ParentAlone", block(".."), unsafe}, ListingRow{"AbsolutePath", block("/etc/passwd"), unsafe},
        ListingRow{"Backslash", block("..\\evil"), unsafe}, ListingRow{"Colon", block("C:evil"), unsafe},
        ListingRow{"Nul", block(std::string("a\0b", 3)), unsafe},
        ListingRow{"SymbolicLinkField", block("link", "Symbolic Link = /etc\n"), unsafe},
        ListingRow{"HardLinkField", block("hard", "Hard Link = a.txt\n"), unsafe},
        ListingRow{"LinkMode", block("link", "Mode = lrwxrwxrwx\n"), unsafe},
        ListingRow{"DeviceMode", block("dev", "Mode = crw-r--r--\n"), unsafe},
        ListingRow{"LinkAttributes", block("link", "Attributes =  lrwxrwxrwx\n"), unsafe},
        ListingRow{"LaterLineReplacesEarlier", "Path = fine\nPath = /etc/passwd\n", unsafe},
        ListingRow{"ValueWithSeparatorIsReadWhole", "Path = a = /b\nSymbolic Link = x = y\n", unsafe},
        ListingRow{"CarriageReturnEndsALine", "Path = ok\r../evil = x\nSize = 1\n", "1"},
        ListingRow{"TenThousandEntries", entries(10'000), "10000"},
        ListingRow{"TenThousandAndOneEntries", entries(10'001), unsafe},
        ListingRow{"ExactlyTheExpandedLimit", "Path = a\nSize = 268435456\n\nPath = b\nSize = 268435456\n", "2"},
        ListingRow{"OneByteOverTheExpandedLimit", "Path = a\nSize = 268435456\n\nPath = b\nSize = 268435457\n", unsafe},
        ListingRow{"SixHundredMegabytes", "Path = a\nSize = 600000000\n", unsafe},
        ListingRow{"SizeBeyondAnyIntegerStaysBeyond", "Path = a\nSize = 99999999999999999999999\n", unsafe},
        ListingRow{"UnreadableSizeCountsZero", "Path = a\nSize = -600000000\n\nPath = b\nSize = 1e12\n", "2"},
        ListingRow{"NoEntries", "", empty}, ListingRow{"OnlyTheHeaderBlock", "Type = zip\nPhysical Size = 22\n", empty},
        ListingRow{"LinesWithoutSeparator", "Path\nPath=\nPath =\n", empty}),
    test::RowName());

TEST(ListingParser, SplitsBlocksAndFields)
{
    // The value is everything after the first " = ", so "c = d" survives whole and an empty value
    // is kept. A line with no separator is dropped, which leaves the second block with one field.
    const auto parsed = parseListing("Path = a b\nSize = 12\nEmpty = \n\nPath = c = d\nBroken line\n");
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].at("Path"), "a b");
    EXPECT_EQ(parsed[0].at("Empty"), "");
    EXPECT_EQ(listedSize(parsed[0]), 12u);
    EXPECT_EQ(parsed[1].at("Path"), "c = d");
    EXPECT_EQ(parsed[1].size(), 1u);
}

TEST(ListingParser, MalformedUtf8BecomesReplacementCharacters)
{
    // Each invalid byte becomes one U+FFFD, encoded as EF BF BD. Here that is the lone 0xFF, and
    // the 0xC3 that the "(" cuts short.
    const auto parsed = parseListing("Path = a\xff\xc3(\n");
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].at("Path"), "a\xEF\xBF\xBD\xEF\xBF\xBD(");
}

} // namespace
} // namespace sorvane::universal
