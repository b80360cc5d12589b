// A job parses each PDF once and hands the document on from inspection to the action; an input
// changed after it was inspected (as between the command line's inspection and the job) is
// worked on as it is now, or refused with its own failure text.

#include "engine_fixtures.h"

#include "core/files/file_inspector.h"
#include "core/files/opened_pdfs.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace sorvane::test {
namespace {

struct HandedOnRow {
    const char* name;
    const char* action;
    // Changes the inspected two-page input, or leaves it as it is.
    std::function<void(const fs::path&)> change;
    std::vector<std::string> outputs;
    std::optional<std::string> failure;
    friend void PrintTo(const HandedOnRow& row, std::ostream* out) { *out << row.name; }
};

class HandedOnInputs : public testing::TestWithParam<HandedOnRow> {};

TEST_P(HandedOnInputs, TheJobWorksOnTheFileAsItIsNow)
{
    const HandedOnRow& row = GetParam();
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / "-Relatório [1] 50%.pdf", 2);
    const OpenedPdfs::Scope commandLine;
    ASSERT_EQ(FileInspector::inspect(input).detail, "2 pages · PDF");
    row.change(input);

    const RunOutcome outcome = runEngine(row.action, {input});
    EXPECT_EQ(outcome.failure, row.failure);
    EXPECT_EQ(fileNames(outcome.outputs), row.outputs);
    EXPECT_TRUE(noWorkspaceLeft(folder.path()));
    EXPECT_FALSE(OpenedPdfs::take(input)) << "a document outlived its job";
}

void unchanged(const fs::path&) {}

INSTANTIATE_TEST_SUITE_P(
    Rows, HandedOnInputs,
    testing::Values(
        HandedOnRow{"PngUnchanged",
                    "pdf_png",
                    unchanged,
                    {"-Relatório [1] 50%-page-1.png", "-Relatório [1] 50%-page-2.png"},
                    std::nullopt},
        HandedOnRow{"PngGrewAPage",
                    "pdf_png",
                    [](const fs::path& path) { writeFile(path, numberedPdfBytes(3)); },
                    {"-Relatório [1] 50%-page-1.png", "-Relatório [1] 50%-page-2.png", "-Relatório [1] 50%-page-3.png"},
                    std::nullopt},
        HandedOnRow{"JpegDamaged",
                    "pdf_jpeg",
                    [](const fs::path& path) { writeFile(path, "%PDF-1.7\ngarbage"); },
                    {},
                    "This PDF is damaged or unreadable."},
        HandedOnRow{"TextLocked",
                    "extract_text",
                    [](const fs::path& path) {
                        const fs::path locked = path.parent_path() / "locked.pdf";
                        makeLockedPdf(path, locked);
                        fs::rename(locked, path);
                    },
                    {},
                    "Unlock this password-protected PDF in a PDF editor and save a copy first."},
        HandedOnRow{"SplitReplacedByText",
                    "split_pdf",
                    [](const fs::path& path) { writeFile(path, "plain words\n"); },
                    {},
                    "This file type is not supported. Choose a document, image, media file, subtitle or archive."}),
    test::RowName());

} // namespace
} // namespace sorvane::test
