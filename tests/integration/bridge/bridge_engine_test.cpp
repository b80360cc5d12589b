// The bridge with the native engine on the real worker: selections of real files (failure count
// and text, offers from the files that passed) and jobs on real PDFs (progress, placement, quit).

#include "core/engine/conversion_engine.h"
#include "support/fixture_files.h"
#include "unit/bridge/bridge_fixture.h"

#include <fstream>

#include <unistd.h>

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using channel::Value;

class BridgeWithEngine : public BridgeFixture {
protected:
    BridgeWithEngine()
    {
        // The same bridge as the unit tests, but with the native engine behind it.
        replaceBridge(std::make_unique<ConversionEngine>());
        call("ready");
        dir = fs::temp_directory_path() / ("sorvane-selection-" + std::to_string(::getpid()));
        fs::create_directories(dir / "Folder");
        std::ofstream(dir / "notes.md") << "# Title\n\nSome text.\n";
        std::ofstream(dir / "Relatório.final.csv") << "a,b\n1,2\n";
    }
    ~BridgeWithEngine() override { fs::remove_all(dir); }

    bool resolvedTwice()
    {
        return loop.runUntil([&] { return eventsOfType("selectionResolved").size() >= 2; }, std::chrono::seconds(30));
    }

    fs::path dir;
};

TEST_F(BridgeWithEngine, AFolderAmongThreeIsCountedWithItsText)
{
    palette->onFilesDropped({dir / "notes.md", dir / "Folder", dir / "Relatório.final.csv"});
    ASSERT_TRUE(resolvedTwice());
    auto resolved = eventsOfType("selectionResolved")[1];
    const auto& files = resolved["files"].asList();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]["name"], Value("notes.md"));
    EXPECT_EQ(files[1]["name"], Value("Relatório.final.csv"));
    EXPECT_EQ(resolved["message"], Value("1 file(s) unavailable. Folders and unavailable files are not supported."));
    EXPECT_FALSE(resolved["formats"].asList().empty());
}

TEST_F(BridgeWithEngine, EveryFileFailingLeavesOnlyTheMessage)
{
    palette->onFilesDropped({dir / "Folder", dir / "missing.pdf"});
    ASSERT_TRUE(resolvedTwice());
    auto resolved = eventsOfType("selectionResolved")[1];
    EXPECT_TRUE(resolved["files"].asList().empty());
    EXPECT_TRUE(resolved["formats"].asList().empty());
    EXPECT_TRUE(resolved["tools"].asList().empty());
    EXPECT_EQ(resolved["message"], Value("2 file(s) unavailable. Folders and unavailable files are not supported."));
}

// A PDF of `pages` letter pages with a line of text each, made with mutool.
fs::path makePdf(const fs::path& folder, const std::string& name, int pages)
{
    std::vector<std::string> argv{"mutool", "create", "-o", (folder / name).string()};
    for (int i = 1; i <= pages; ++i) {
        fs::path page = folder / ("page" + std::to_string(i) + ".txt");
        writeFile(page, "%%MediaBox 0 0 612 792\n%%Font F1 Helvetica\nBT /F1 24 Tf 72 700 Td (Page " +
                            std::to_string(i) + ") Tj ET\n");
        argv.push_back(page.string());
    }
    runTool(argv);
    return folder / name;
}

TEST_F(BridgeWithEngine, AJobReportsEveryPageThenItsPlacedResults)
{
    TempFolder folder;
    fs::path pdf = makePdf(folder.path(), "Relatório.final.pdf", 3);
    ASSERT_TRUE(call("startJob", channel::Map{{"id", "j1"}, {"action", "pdf_png"}, {"inputs", channel::List{pdf.string()}}})
                    .isSuccess());
    ASSERT_TRUE(loop.runUntil([&] { return !eventsOfType("jobCompleted").empty(); }, std::chrono::seconds(60)));
    auto progress = eventsOfType("jobProgress");
    ASSERT_EQ(progress.size(), 3u);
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
    EXPECT_FALSE(bridge->hasActiveJob());
}

TEST_F(BridgeWithEngine, QuittingDuringARealJobCancelsItAndLeavesOnlyTheSource)
{
    TempFolder folder;
    fs::path pdf = makePdf(folder.path(), "long.pdf", 200);
    for (int i = 1; i <= 200; ++i)
        fs::remove(folder.path() / ("page" + std::to_string(i) + ".txt"));
    call("startJob", channel::Map{{"id", "long"}, {"action", "pdf_png"}, {"inputs", channel::List{pdf.string()}}});
    ASSERT_TRUE(loop.runUntil([&] { return !eventsOfType("jobProgress").empty(); }, std::chrono::seconds(60)));
    bool quitAllowed = false;
    EXPECT_TRUE(bridge->prepareToQuit([&] { quitAllowed = true; }));
    ASSERT_TRUE(loop.runUntil([&] { return quitAllowed; }, std::chrono::seconds(60)));
    ASSERT_TRUE(loop.runUntil([&] { return !eventsOfType("jobCompleted").empty(); }));
    auto done = eventsOfType("jobCompleted")[0];
    EXPECT_EQ(done["status"], Value("cancelled"));
    EXPECT_EQ(done["error"], Value("Cancelled. Your source files are unchanged."));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"long.pdf"});
}

} // namespace
} // namespace sorvane::test
