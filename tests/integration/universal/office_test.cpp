#include "core/formats/workbook.h"
#include "core/platform/pdf_document.h"
#include "core/universal/document_operations.h"
#include "operation_fixtures.h"
#include "support/fixtures.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace sorvane::universal {
namespace {

using namespace operations_testing;
using test::TempFolder;

// LibreOffice takes seconds per run, so these tests share one workspace, and with it the office
// profile that the first run prepares, as the calls of one job do.
class Office : public testing::Test {
protected:
    static void SetUpTestSuite() { workspace_ = new TempFolder(); }
    static void TearDownTestSuite() { delete workspace_; }

    static const fs::path& workspace() { return workspace_->path(); }

    TempFolder sources;
    TempFolder results;
    CancellationToken token;

private:
    static TempFolder* workspace_;
};

TempFolder* Office::workspace_ = nullptr;

TEST_F(Office, WordDocumentBecomesPdf)
{
    fs::path markdown = test::writeFile(sources / "Report.md", "# Report\n\nAll figures are final.\n");
    auto made = test::runProgram({"pandoc", markdown.string(), "-o", (sources / "Report.docx").string()});
    ASSERT_EQ(made.exit, 0) << made.err;

    office(sources / "Report.docx", "pdf", results / "result.pdf", workspace(), token);
    auto pdf = PdfDocument::open(results / "result.pdf");
    ASSERT_TRUE(pdf);
    EXPECT_NE(pdf->page(0)->text().find("All figures are final."), std::string::npos);
    // The job's profile records the installed version, so LibreOffice skipped its self-test.
    EXPECT_NE(test::readText(workspace() / "lo-profile/user/registrymodifications.xcu").find("ooSetupLastVersion"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(workspace() / "lo-profile/user/GraphicsRenderTests.log"));
}

TEST_F(Office, SpreadsheetToTsvUsesTheTabFilterAndPicksUpTheCsvFile)
{
    UniversalFormats::workbook({{"Name", "Amount"}, {"Tea", "3,50"}}, workspace() / "Budget.xlsx", workspace(), token);
    office(workspace() / "Budget.xlsx", "tsv", results / "result.tsv", workspace(), token);
    // The filter quotes text cells; the tab between them is what tells tsv from csv.
    EXPECT_EQ(test::readText(results / "result.tsv"), "\"Name\"\t\"Amount\"\n\"Tea\"\t\"3,50\"\n");
}

TEST_F(Office, DelimitedTextKeepsItsLettersInOdsAndPdf)
{
    const fs::path csv = test::writeFile(sources / "cities.csv", "City,Count\nZ\xC3\xBCrich,2\n");
    office(csv, "ods", results / "result.ods", workspace(), token);
    const auto content = test::runProgram({"unzip", "-p", (results / "result.ods").string(), "content.xml"});
    ASSERT_EQ(content.exit, 0) << content.err;
    EXPECT_NE(content.out.find("Z\xC3\xBCrich"), std::string::npos) << content.out;

    const fs::path tsv = test::writeFile(sources / "cities.tsv", "City\tCount\nZ\xC3\xBCrich\t2\n");
    office(tsv, "pdf", results / "result.pdf", workspace(), token);
    auto pdf = PdfDocument::open(results / "result.pdf");
    ASSERT_TRUE(pdf);
    const std::string text = pdf->page(0)->text();
    EXPECT_NE(text.find("Z\xC3\xBCrich"), std::string::npos) << text;
    EXPECT_EQ(text.find("Z\xC3\xBCrich\t2"), std::string::npos) << "the tab was not read as a separator";
}

TEST_F(Office, EncryptedFileIsReportedAsNotExportable)
{
    // A spreadsheet saved by LibreOffice with the password "secret" (tests/fixtures/office).
    const fs::path locked = fs::path(SORVANE_FIXTURES) / "office" / "locked.ods";
    EXPECT_EQ(failureOf([&] { office(locked, "pdf", results / "result.pdf", workspace(), token); }),
              "The office engine could not export this file. It may be encrypted or unsupported.");
    EXPECT_FALSE(fs::exists(results / "result.pdf"));
}

} // namespace
} // namespace sorvane::universal
