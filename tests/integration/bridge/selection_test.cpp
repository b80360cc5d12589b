// Selections resolved by the bridge with the real engine on the real worker: inspection of real
// files, the failure count and text, and the offers computed from the files that passed.

#include "core/engine/conversion_engine.h"
#include "unit/bridge/bridge_fixture.h"

#include <fstream>

#include <unistd.h>

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using channel::Value;

class RealSelection : public BridgeFixture {
protected:
    RealSelection()
    {
        // The same bridge as the unit tests, but with the native engine behind it.
        replaceBridge(std::make_unique<ConversionEngine>());
        call("ready");
        dir = fs::temp_directory_path() / ("sorvane-selection-" + std::to_string(::getpid()));
        fs::create_directories(dir / "Folder");
        std::ofstream(dir / "notes.md") << "# Title\n\nSome text.\n";
        std::ofstream(dir / "Relatório.final.csv") << "a,b\n1,2\n";
    }
    ~RealSelection() override { fs::remove_all(dir); }

    bool resolvedTwice()
    {
        return loop.runUntil([&] { return eventsOfType("selectionResolved").size() >= 2; }, std::chrono::seconds(30));
    }

    fs::path dir;
};

TEST_F(RealSelection, AFolderAmongThreeIsCountedWithItsText)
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

TEST_F(RealSelection, EveryFileFailingLeavesOnlyTheMessage)
{
    palette->onFilesDropped({dir / "Folder", dir / "missing.pdf"});
    ASSERT_TRUE(resolvedTwice());
    auto resolved = eventsOfType("selectionResolved")[1];
    EXPECT_TRUE(resolved["files"].asList().empty());
    EXPECT_TRUE(resolved["formats"].asList().empty());
    EXPECT_TRUE(resolved["tools"].asList().empty());
    EXPECT_EQ(resolved["message"], Value("2 file(s) unavailable. Folders and unavailable files are not supported."));
}

} // namespace
} // namespace sorvane::test
