// A PDF opened by inspection is handed on to the next step of the same job instead of being
// parsed again, to one taker, only while a job runs, and never once the file has changed: the
// changed file is opened and judged afresh, with its own failure text.

#include "core/base/conversion_failure.h"
#include "core/files/file_inspector.h"
#include "core/files/opened_pdfs.h"
#include "support/fixtures.h"
#include "support/named_rows.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

// The page count FileInspector::pdf gives, or the text of its failure.
std::string pdfOutcome(const fs::path& path)
{
    try {
        return std::to_string(FileInspector::pdf(path).pageCount()) + " pages";
    } catch (const std::exception& e) {
        return failureDescription(e);
    }
}

TEST(OpenedPdfs, InspectionHandsTheDocumentOnToOneTaker)
{
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / "Relatório [draft] 50%.pdf", 3);
    const OpenedPdfs::Scope job;
    EXPECT_EQ(FileInspector::inspect(input).detail, "3 pages · PDF");

    std::optional<OpenedPdf> taken = OpenedPdfs::take(input);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->document.pageCount(), 3);
    EXPECT_FALSE(OpenedPdfs::take(input)) << "handed to a second taker";

    // Kept again, it is found under another name of the same file too.
    const fs::path link = folder / "-link?*.pdf";
    fs::create_symlink(input, link);
    OpenedPdfs::keep(std::move(*taken));
    std::optional<OpenedPdf> again = OpenedPdfs::take(link);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->document.pageCount(), 3);
}

TEST(OpenedPdfs, NothingIsKeptOutsideAJobNorAfterIt)
{
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / "a.pdf", 2);
    FileInspector::inspect(input);
    EXPECT_FALSE(OpenedPdfs::take(input)) << "kept without a running job";
    {
        const OpenedPdfs::Scope job;
        {
            const OpenedPdfs::Scope nested; // the command line's and the engine's
            FileInspector::inspect(input);
        }
        EXPECT_TRUE(OpenedPdfs::take(input)) << "let go while a job still runs";
        FileInspector::inspect(input);
    }
    const OpenedPdfs::Scope next;
    EXPECT_FALSE(OpenedPdfs::take(input)) << "kept past the end of the job";
}

struct ChangeRow {
    const char* name;
    // Changes the inspected three-page file at `path` in the folder.
    std::function<void(const TempFolder&, const fs::path&)> change;
    std::string outcome; // of FileInspector::pdf afterwards
    friend void PrintTo(const ChangeRow& row, std::ostream* out) { *out << row.name; }
};

class ChangedInBetween : public testing::TestWithParam<ChangeRow> {};

TEST_P(ChangedInBetween, TheFileIsOpenedAndJudgedAfresh)
{
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / "Relatório.final.pdf", 3);
    const OpenedPdfs::Scope job;
    ASSERT_EQ(FileInspector::inspect(input).detail, "3 pages · PDF");
    GetParam().change(folder, input);
    EXPECT_EQ(pdfOutcome(input), GetParam().outcome);
    EXPECT_FALSE(OpenedPdfs::take(input)) << "the old document is still kept";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ChangedInBetween,
    testing::Values(ChangeRow{"RewrittenInPlace",
                              [](const TempFolder&, const fs::path& path) { writeFile(path, numberedPdfBytes(5)); },
                              "5 pages"},
                    ChangeRow{"ReplacedByRename",
                              [](const TempFolder& f, const fs::path& path) {
                                  makeNumberedPdf(f / "new.pdf", 1);
                                  fs::rename(f / "new.pdf", path);
                              },
                              "1 pages"},
                    ChangeRow{"Damaged",
                              [](const TempFolder&, const fs::path& path) { writeFile(path, "%PDF-1.7\ngarbage"); },
                              "This PDF is damaged or unreadable."},
                    ChangeRow{"Locked",
                              [](const TempFolder& f, const fs::path& path) {
                                  makeLockedPdf(path, f / "locked.pdf");
                                  fs::rename(f / "locked.pdf", path);
                              },
                              "Unlock this password-protected PDF in a PDF editor and save a copy first."},
                    ChangeRow{"TooManyPages",
                              [](const TempFolder&, const fs::path& path) { writeFile(path, numberedPdfBytes(501)); },
                              "PDFs must contain 1–500 pages."}),
    test::RowName());

} // namespace
} // namespace sorvane::test
