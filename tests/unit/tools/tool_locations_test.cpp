/*
 * Checks where ToolLocations looks for a tool by name. Each tool has a fixed table of folders, and
 * a ToolSearchOverride replaces or prefixes that table for as long as the override object lives.
 * Overrides nest, and the innermost one wins until it goes out of scope. The file also covers the
 * refusal of names that are not plain file names and the version order used to sort names such as
 * libreoffice7.6.
 */
#include "core/tools/tool_locations.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <string>
#include <vector>

namespace sorvane {
namespace {

TEST(ToolLocationsTable, GenericToolsLiveInUsrLocalBinThenUsrBin)
{
    const std::vector<std::string> expected = {"/usr/local/bin/ffmpeg", "/usr/bin/ffmpeg"};
    // A generic tool gets /usr/local/bin first and /usr/bin second.
    EXPECT_EQ(ToolLocations::candidates("ffmpeg"), expected);
}

TEST(ToolLocationsTable, OfficeEngineAlsoLivesInLibreOfficeFolders)
{
    // The last candidate keeps a * wildcard in its folder name.
    const std::vector<std::string> expected = {"/usr/local/bin/soffice", "/usr/bin/soffice",
                                               "/usr/lib/libreoffice/program/soffice",
                                               "/opt/libreoffice*/program/soffice"};
    EXPECT_EQ(ToolLocations::candidates("soffice"), expected);
}

TEST(ToolLocationsTable, RootOverridePrefixesEveryLocation)
{
    // The root's trailing slash is not doubled: /sandbox/root/ joined with /usr/bin gives
    // /sandbox/root/usr/bin.
    const auto override = ToolSearchOverride::belowRoot("/sandbox/root/");
    const std::vector<std::string> expected = {"/sandbox/root/usr/local/bin/7zz", "/sandbox/root/usr/bin/7zz"};
    EXPECT_EQ(ToolLocations::candidates("7zz"), expected);
}

TEST(ToolLocationsTable, DirectoryOverrideReplacesTheTable)
{
    const ToolSearchOverride override({"/a", "/b"});
    const std::vector<std::string> expected = {"/a/soffice", "/b/soffice"};
    EXPECT_EQ(ToolLocations::candidates("soffice"), expected);
}

TEST(ToolLocationsTable, OverridesNestAndRestore)
{
    {
        const ToolSearchOverride outer({"/outer"});
        {
            const ToolSearchOverride inner({"/inner"});
            EXPECT_EQ(ToolLocations::candidates("qpdf"), std::vector<std::string>{"/inner/qpdf"});
        }
        EXPECT_EQ(ToolLocations::candidates("qpdf"), std::vector<std::string>{"/outer/qpdf"});
    }
    // Once both overrides are gone the table is back, so the first candidate is again in
    // /usr/local/bin.
    EXPECT_EQ(ToolLocations::candidates("qpdf").front(), "/usr/local/bin/qpdf");
}

TEST(ToolLocationsTable, NamesThatAreNotPlainFileNamesAreNeverFound)
{
    // The empty name, the dot names and any name containing a slash must find nothing, whatever
    // the folders hold.
    for (const char* name : {"", ".", "..", "../bin/sh", "/bin/sh", "bin/sh"})
        EXPECT_FALSE(ToolLocations::locate(name).has_value()) << name;
}

struct VersionRow {
    const char* name;
    std::vector<std::string> names;
    std::vector<std::string> highestFirst;
};

// ctest shows the row's name instead of its bytes.
void PrintTo(const VersionRow& row, std::ostream* out)
{
    *out << row.name;
}

class VersionOrder : public testing::TestWithParam<VersionRow> {};

TEST_P(VersionOrder, HighestVersionFirst)
{
    auto names = GetParam().names;
    // versionGreater compares runs of digits by their value, so 24.2 comes before 7.10, which
    // comes before 7.6. A versioned name comes before the plain one. 7.2 comes before 07.1 because
    // 7 equals 07 and 2 is more than 1.
    std::sort(names.begin(), names.end(), ToolLocations::versionGreater);
    EXPECT_EQ(names, GetParam().highestFirst);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VersionOrder,
    testing::Values(
        VersionRow{"numbersByValue",
                   {"libreoffice7.6", "libreoffice24.2", "libreoffice7.10"},
                   {"libreoffice24.2", "libreoffice7.10", "libreoffice7.6"}},
        VersionRow{"plainName", {"libreoffice", "libreoffice7.6"}, {"libreoffice7.6", "libreoffice"}},
        VersionRow{"leadingZeros", {"libreoffice07.1", "libreoffice7.2"}, {"libreoffice7.2", "libreoffice07.1"}}),
    test::RowName());

} // namespace
} // namespace sorvane
