/*
 * Integration tests for workbook(), which writes a Table as an .xlsx package into a workspace
 * folder and throws ConversionFailure when it refuses a table or is cancelled. Each test gets a
 * fresh temporary folder, and SetUp creates the workspace subfolder inside it. The results are
 * checked from outside: the office suite converts the package back to CSV, and csv() parses that
 * for comparison with the input. unzip lists and prints the package's parts. The remaining tests
 * check that refused, cancelled and failed calls leave the workspace empty or absent.
 */
#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/formats/delimited_text.h"
#include "core/formats/workbook.h"

#include "support/fixtures.h"
#include "support/named_rows.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace sorvane::UniversalFormats {
namespace {

namespace fs = std::filesystem;
using test::runProgram;
using test::TempFolder;

// Trailing empty cells are not kept by a spreadsheet's CSV export: it pads short rows instead.
Table withoutTrailingEmptyCells(Table table)
{
    // Both sides of the comparison go through this, so {"x", "", ""} becomes {"x"} while the inner
    // empty cell of {"x", "", "z"} stays.
    for (auto& row : table)
        while (!row.empty() && row.back().empty())
            row.pop_back();
    return table;
}

class WorkbookTest : public ::testing::Test {
protected:
    // Returns the ConversionFailure's description, or nothing when workbook() returns normally;
    // any other exception reaches the test.
    std::optional<std::string> failureOf(const Table& table)
    {
        try {
            workbook(table, output(), workspace(), token);
        } catch (const ConversionFailure& failure) {
            return failure.description();
        }
        return std::nullopt;
    }

    fs::path workspace() const { return folder.path() / ".sorvane-workspace"; }
    // A non-ASCII name with an inner dot, placed in the workspace itself; the converted CSV's name
    // below keeps both.
    fs::path output() const { return workspace() / "Relatório.final.xlsx"; }

    void SetUp() override { fs::create_directory(workspace()); }

    TempFolder folder;
    CancellationToken token;
};

TEST_F(WorkbookTest, OpensInTheOfficeEngineAsOneSheetOfTexts)
{
    const Table table = {
        {"a<b", "& and \"", "tab\there", "line\nfeed"}, {"x", "", "z"},   {"007", "1e5", "=1+1", "it's"},
        {"Relatório", "日本語", "e\xCC\x81"},           {"crlf\r\ngone"},
    };
    workbook(table, output(), workspace(), token);
    // Only the output remains: the package folder and the tool's log and temporary folder are gone
    // with it or were never part of the workspace's top level.
    EXPECT_EQ(test::folderNames(workspace()), std::vector<std::string>{"Relatório.final.xlsx"});

    const fs::path home = folder.path() / "home";
    const fs::path converted = folder.path() / "converted";
    fs::create_directories(home);
    // The office suite runs with its own profile folder and HOME under the temporary folder, so it
    // reads no existing user settings, and with a UTF-8 locale.
    const auto result =
        runProgram({"/usr/bin/soffice", "-env:UserInstallation=file://" + (folder.path() / "office-profile").string(),
                    "--headless", "--norestore",
                    // Comma, double quote, UTF-8, each sheet to its own file named after the sheet.
                    "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                    "--outdir", converted.string(), output().string()},
                   {.env = {{"HOME", home.string()}, {"LC_ALL", "C.UTF-8"}}});
    ASSERT_EQ(result.exit, 0) << result.out << result.err;
    // One CSV means one sheet, and the file name shows that the sheet is called "Extracted table".
    ASSERT_EQ(test::folderNames(converted), std::vector<std::string>{"Relatório.final-Extracted table.csv"})
        << result.out;

    const std::string csvText = test::readText(converted / "Relatório.final-Extracted table.csv");
    Table expected = table;
    expected.back() = {"crlfgone"}; // a CR LF line break is not kept in a cell
    // Cells such as "007", "1e5" and "=1+1" must read back as the same text, so none was stored as
    // a number or a formula.
    EXPECT_EQ(withoutTrailingEmptyCells(csv(csvText, ",")), withoutTrailingEmptyCells(expected));
}

TEST_F(WorkbookTest, PackageHoldsTheFiveFixedPartsOnly)
{
    workbook({{"a"}}, output(), workspace(), token);
    // unzip -Z1 prints one entry name per line; names ending in "/" are folder entries and are
    // skipped, and sorting makes the check independent of the order inside the archive.
    const auto listing = runProgram({"/usr/bin/unzip", "-Z1", output().string()});
    std::vector<std::string> files;
    std::istringstream lines(listing.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.ends_with("/"))
            files.push_back(line);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/_rels/workbook.xml.rels",
                                               "xl/workbook.xml", "xl/worksheets/sheet1.xml"}));
    const auto sheet = runProgram({"/usr/bin/unzip", "-p", output().string(), "xl/worksheets/sheet1.xml"});
    // The one cell is stored as an inline string with spacing preserved, and the whole part must
    // match byte for byte.
    EXPECT_EQ(sheet.out, "<?xml version=\"1.0\"?><worksheet "
                         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                         "<row r=\"1\"><c t=\"inlineStr\"><is><t xml:space=\"preserve\">a</t></is></c></row>"
                         "</sheetData></worksheet>");
}

struct UnsupportedRow {
    const char* name;
    Table table;

    friend void PrintTo(const UnsupportedRow& row, std::ostream* out) { *out << row.name; }
};

// Each parameter names a table that workbook() must refuse; PrintTo makes a failure show that name
// instead of the table's contents.
class UnsupportedTableTest : public WorkbookTest, public ::testing::WithParamInterface<UnsupportedRow> {};

TEST_P(UnsupportedTableTest, FailsAndLeavesNothing)
{
    EXPECT_EQ(failureOf(GetParam().table), "No supported table was found.");
    EXPECT_TRUE(fs::is_empty(workspace()));
}

// In TooManyCells the extra cells sit in a single row, so it is that row's length that goes past
// maxWorkbookCells.
INSTANTIATE_TEST_SUITE_P(
    Workbook, UnsupportedTableTest,
    ::testing::Values(UnsupportedRow{"Empty", {}},
                      UnsupportedRow{"TooManyRows", Table(maxWorkbookRows + 1, std::vector<std::string>{"r"})},
                      UnsupportedRow{"TooManyCells", {{"a"}, std::vector<std::string>(maxWorkbookCells + 1, "c")}}),
    test::RowName());

TEST_F(WorkbookTest, LargestTableIsWritten)
{
    // One row at the cell limit, together with the row count at its limit, must still be accepted;
    // this is the counterpart of the refused tables above.
    Table table(maxWorkbookRows, std::vector<std::string>{"r"});
    table.front() = std::vector<std::string>(maxWorkbookCells, "c");
    workbook(table, output(), workspace(), token);
    EXPECT_EQ(test::folderNames(workspace()), std::vector<std::string>{"Relatório.final.xlsx"});
}

TEST_F(WorkbookTest, CancelledTokenRemovesThePackageFolder)
{
    // The token is cancelled before the call, so the failure must report cancellation, and nothing
    // begun in the workspace may remain.
    token.cancel();
    try {
        workbook({{"a"}}, output(), workspace(), token);
        ADD_FAILURE() << "workbook returned despite the cancelled token";
    } catch (const ConversionFailure& failure) {
        EXPECT_TRUE(failure.isCancelled());
    }
    EXPECT_TRUE(fs::is_empty(workspace()));
}

TEST_F(WorkbookTest, MissingWorkspaceIsAnOperatingSystemError)
{
    // The workspace folder does not exist here, so the failure is a std::system_error rather than
    // a ConversionFailure, and workbook() must not create the folder.
    EXPECT_THROW(workbook({{"a"}}, folder.path() / "gone" / "out.xlsx", folder.path() / "gone", token),
                 std::system_error);
    EXPECT_FALSE(fs::exists(folder.path() / "gone"));
}

} // namespace
} // namespace sorvane::UniversalFormats
