// The bridge with the native engine on the real worker: selections of real files (failure count
// and text, offers from the files that passed) and jobs on real PDFs (progress, placement, quit).

#include "core/platform/pdf_document.h"
#include "core/universal/job_engine.h"
#include "support/fixtures.h"
#include "support/temp_folder.h"
#include "unit/bridge/bridge_fixture.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using channel::Value;

// Fixture for the bridge driven by the real JobEngine: the engine replaces the unit tests' one,
// the handshake is sent, and a temp folder is set up with one subfolder and two small text files
// that the selection tests drop together.
class BridgeWithEngine : public BridgeFixture {
protected:
    BridgeWithEngine()
    {
        // The same bridge as the unit tests, but with the product's engine behind it.
        replaceBridge(std::make_unique<JobEngine>());
        call("ready");
        fs::create_directories(dir / "Folder");
        writeFile(dir / "notes.md", "# Title\n\nSome text.\n");
        writeFile(dir / "Relatório.final.csv", "a,b\n1,2\n");
    }

    bool resolvedTwice()
    {
        // Waits up to 30 seconds for a second selectionResolved event, since the tests read index
        // 1 for the inspected files. Returns false on timeout, and the callers assert on that.
        return loop.runUntil([&] { return eventsOfType("selectionResolved").size() >= 2; }, std::chrono::seconds(30));
    }

    TempFolder dir;
};

TEST_F(BridgeWithEngine, AFolderAmongThreeIsCountedWithItsText)
{
    // The folder sits between the two readable files and is the only failure, so the two files
    // that pass must keep their drop order.
    palette->onFilesDropped({dir / "notes.md", dir / "Folder", dir / "Relatório.final.csv"});
    ASSERT_TRUE(resolvedTwice());
    auto resolved = eventsOfType("selectionResolved")[1];
    const auto& files = resolved["files"].asList();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]["name"], Value("notes.md"));
    EXPECT_EQ(files[1]["name"], Value("Relatório.final.csv"));
    // The text holds the failure count, then the failing name, then the reason.
    EXPECT_EQ(resolved["message"],
              Value("1 file(s) unavailable. Folder: Folders and unavailable files are not supported."));
    // Formats are offered from the files that passed, so two readable files must give a non-empty
    // list.
    EXPECT_FALSE(resolved["formats"].asList().empty());
}

TEST_F(BridgeWithEngine, EveryFileFailingLeavesOnlyTheMessage)
{
    // Both inputs fail, one as a folder and one because it does not exist. The count is 2, but the
    // message still names only Folder.
    palette->onFilesDropped({dir / "Folder", dir / "missing.pdf"});
    ASSERT_TRUE(resolvedTwice());
    auto resolved = eventsOfType("selectionResolved")[1];
    EXPECT_TRUE(resolved["files"].asList().empty());
    EXPECT_TRUE(resolved["formats"].asList().empty());
    EXPECT_TRUE(resolved["tools"].asList().empty());
    EXPECT_EQ(resolved["message"],
              Value("2 file(s) unavailable. Folder: Folders and unavailable files are not supported."));
}

// A PDF of `count` letter pages reading "Page 1", "Page 2", ...: large enough that rendering each
// page takes a moment.
fs::path makeLetterPdf(const fs::path& path, int count)
{
    std::vector<PageLayout> pages;
    for (int i = 1; i <= count; ++i) {
        // 612 by 792 points is US letter size. Each page carries one line, numbered from 1.
        PageLayout page = sizedPage(612, 792);
        page.lines = {"Page " + std::to_string(i)};
        pages.push_back(page);
    }
    return makePdf(path, pages);
}

TEST_F(BridgeWithEngine, AJobReportsEveryPageThenItsPlacedResults)
{
    TempFolder folder;
    fs::path pdf = makeLetterPdf(folder / "Relatório.final.pdf", 3);
    ASSERT_TRUE(
        call("startJob", channel::Map{{"id", "j1"}, {"action", "pdf_png"}, {"inputs", channel::List{pdf.string()}}})
            .isSuccess());
    // One jobCompleted marks the end. Progress is read only after it, so all three page events are
    // already recorded.
    ASSERT_TRUE(loop.runUntil([&] { return !eventsOfType("jobCompleted").empty(); }, std::chrono::seconds(60)));
    auto progress = eventsOfType("jobProgress");
    ASSERT_EQ(progress.size(), 3u);
    // One progress event per page in order: the first reads completed 1 of 3 and the last reads 3
    // of 3.
    for (std::int64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(progress[static_cast<std::size_t>(i)]["completed"], Value(i + 1));
        EXPECT_EQ(progress[static_cast<std::size_t>(i)]["total"], Value(3));
    }
    auto done = eventsOfType("jobCompleted");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]["status"], Value("completed"));
    const auto& outputs = done[0]["outputs"].asList();
    ASSERT_EQ(outputs.size(), 3u);
    for (const auto& output : outputs)
        EXPECT_TRUE(fs::is_regular_file(output.asText())) << output.asText();
    // Once jobCompleted has arrived, the bridge no longer holds an active job.
    EXPECT_FALSE(bridge->hasActiveJob());
}

// The palette's choice of a searchable PDF reaches the engine as the job's option.
TEST_F(BridgeWithEngine, RecognizeTextWithTheSearchablePdfOptionPlacesAPdf)
{
    TempFolder folder;
    fs::path pdf = makeLetterPdf(folder / "Relatório.final.pdf", 1);
    ASSERT_TRUE(call("startJob", channel::Map{{"id", "ocr"},
                                              {"action", "ocr"},
                                              {"inputs", channel::List{pdf.string()}},
                                              {"options", channel::Map{{"searchablePdf", true}}}})
                    .isSuccess());
    ASSERT_TRUE(loop.runUntil([&] { return !eventsOfType("jobCompleted").empty(); }, std::chrono::seconds(60)));
    auto done = eventsOfType("jobCompleted");
    ASSERT_EQ(done[0]["status"], Value("completed")) << done[0]["error"].asText();
    // The result is placed beside the source, with "-ocr" appended to the stem:
    // Relatório.final.pdf becomes Relatório.final-ocr.pdf.
    EXPECT_EQ(done[0]["outputs"], Value(channel::List{(folder / "Relatório.final-ocr.pdf").string()}));
    // The page's own text and the recognised text over it.
    const auto result = PdfDocument::open(folder / "Relatório.final-ocr.pdf");
    ASSERT_TRUE(result);
    const std::string text = result->page(0)->text();
    const auto first = text.find("Page 1");
    ASSERT_NE(first, std::string::npos) << text;
    // A second match after the first one shows the recognised text laid over the page's own "Page
    // 1".
    EXPECT_NE(text.find("Page 1", first + 1), std::string::npos) << text;
}

TEST_F(BridgeWithEngine, QuittingDuringARealJobCancelsItAndLeavesOnlyTheSource)
{
    TempFolder folder;
    // 200 pages keep the job running long enough for the quit to arrive mid-job.
    fs::path pdf = makeLetterPdf(folder / "long.pdf", 200);
    call("startJob", channel::Map{{"id", "long"}, {"action", "pdf_png"}, {"inputs", channel::List{pdf.string()}}});
    // The first progress event proves the job has started working before quit is requested.
    ASSERT_TRUE(loop.runUntil([&] { return !eventsOfType("jobProgress").empty(); }, std::chrono::seconds(60)));
    bool quitAllowed = false;
    // With a job running, prepareToQuit is expected to return true and to call the callback later
    // rather than at once.
    EXPECT_TRUE(bridge->prepareToQuit([&] { quitAllowed = true; }));
    ASSERT_TRUE(loop.runUntil([&] { return quitAllowed; }, std::chrono::seconds(60)));
    ASSERT_TRUE(loop.runUntil([&] { return !eventsOfType("jobCompleted").empty(); }));
    auto done = eventsOfType("jobCompleted")[0];
    EXPECT_EQ(done["status"], Value("cancelled"));
    EXPECT_EQ(done["error"], Value("Cancelled. Your source files are unchanged."));
    // Only the source remains, with no page images and nothing half-written.
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"long.pdf"});
}

} // namespace
} // namespace sorvane::test
