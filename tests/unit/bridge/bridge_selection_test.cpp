/*
 * Tests how the bridge turns files from drops, the file-manager shortcut, the gesture and direct
 * select calls into selectionResolved events. First comes a cleared selection with a message,
 * then, once the worker finishes inspecting, the files with their formats and tools. More than 100
 * files are refused before inspection, drops during a job are ignored, and a newer drop replaces
 * an inspection still in progress. Before "ready", the result is kept and returned in the ready
 * reply instead of being sent.
 */
#include "bridge_fixture.h"

namespace sorvane::test {
namespace {

using channel::List;
using channel::Map;
using channel::Value;

class BridgeSelection : public BridgeFixture {
protected:
    // "ready" comes first so selection events are delivered.
    BridgeSelection() { call("ready"); }

    // Builds n distinct absolute paths: file0.pdf, file1.pdf, and so on.
    std::vector<std::filesystem::path> files(std::size_t n)
    {
        std::vector<std::filesystem::path> out;
        for (std::size_t i = 0; i < n; ++i)
            out.push_back("/tmp/file" + std::to_string(i) + ".pdf");
        return out;
    }
};

TEST_F(BridgeSelection, HundredFilesAreInspected)
{
    // 100 is accepted; 101 is refused by the test below.
    palette->onFilesDropped(files(100));
    settle();
    auto resolved = eventsOfType("selectionResolved");
    ASSERT_EQ(resolved.size(), 2u);
    // The first event clears the selection at once, with the starting prompt and empty formats and
    // tools, before inspection ends.
    EXPECT_EQ(resolved[0], Value(Map{{"version", 1},
                                     {"type", "selectionResolved"},
                                     {"files", List{}},
                                     {"message", "Choose or drop a file to get started."},
                                     {"formats", List{}},
                                     {"tools", List{}}}));
    EXPECT_EQ(resolved[1]["files"].asList().size(), 100u);
    // After full success the message is empty, and all 100 PDFs share one format entry.
    EXPECT_EQ(resolved[1]["message"], Value(""));
    EXPECT_EQ(resolved[1]["formats"].asList().size(), 1u);
    EXPECT_EQ(resolved[1]["files"].asList()[0]["name"], Value("file0.pdf"));
}

TEST_F(BridgeSelection, ANameThatIsNotUtf8IsSentAsBytesAndDrawnWithTheReplacementCharacter)
{
    const std::string bad = "/x/bad\xff.pdf";
    palette->onFilesDropped({bad});
    ASSERT_TRUE(loop.runUntil([&] { return eventsOfType("selectionResolved").size() >= 2; }));
    const Value file = eventsOfType("selectionResolved")[1]["files"].asList().at(0);
    EXPECT_EQ(file["path"], Value(channel::Bytes(bad.begin(), bad.end())));
    // The name comes from the path's last part, with the invalid byte drawn as U+FFFD. The path
    // keeps the raw bytes.
    EXPECT_EQ(file["name"], Value("bad\xEF\xBF\xBD.pdf"));
    // The lock guards the inspected list, which the worker writes.
    std::lock_guard lock(engine->mutex);
    EXPECT_EQ(engine->inspected.back(), bad);
}

TEST_F(BridgeSelection, HundredAndOneFilesAreRefused)
{
    palette->onFilesDropped(files(101));
    settle();
    auto resolved = eventsOfType("selectionResolved");
    ASSERT_EQ(resolved.size(), 2u);
    // The refusal has only files and message, with no formats or tools, and the engine is never
    // asked to inspect.
    EXPECT_EQ(resolved[1], Value(Map{{"version", 1},
                                     {"type", "selectionResolved"},
                                     {"files", List{}},
                                     {"message", "Select at most 100 files."}}));
    EXPECT_TRUE(engine->inspected.empty());
    // The refusal stays the current message, so a later ready reports it.
    EXPECT_EQ(call("ready").value()["message"], Value("Select at most 100 files."));
}

TEST_F(BridgeSelection, FailedFilesAreCountedInTheMessage)
{
    // Traced: the folder fails, leaving a.pdf and b.txt. The message counts one unavailable file
    // and names it by its last path part, with the reason.
    palette->onFilesDropped({"/tmp/a.pdf", "/tmp/folder", "/tmp/b.txt"});
    settle();
    auto last = eventsOfType("selectionResolved").back();
    ASSERT_EQ(last["files"].asList().size(), 2u);
    EXPECT_EQ(last["files"].asList()[1]["path"], Value("/tmp/b.txt"));
    EXPECT_EQ(last["message"],
              Value("1 file(s) unavailable. folder: Folders and unavailable files are not supported."));
}

TEST_F(BridgeSelection, ANewerDropSupersedesAnInspectionInProgress)
{
    // Holding inspection keeps the first drop's inspection going when the second drop arrives.
    engine->holdInspection = true;
    palette->onFilesDropped({"/tmp/first.pdf"});
    palette->onFilesDropped({"/tmp/second.pdf"});
    engine->holdInspection = false;
    settle();
    auto resolved = eventsOfType("selectionResolved");
    ASSERT_EQ(resolved.size(), 3u); // cleared, cleared, second result
    ASSERT_EQ(resolved[2]["files"].asList().size(), 1u);
    // The first drop's result is never sent.
    EXPECT_EQ(resolved[2]["files"].asList()[0]["name"], Value("second.pdf"));
}

TEST_F(BridgeSelection, DropsDuringAJobAreIgnored)
{
    // While a job runs, the drop sends nothing. The shortcut only sends openPalette, with no
    // palette invocation.
    engine->holdRuns = true;
    call("startJob", Map{{"id", "j"}, {"action", "pdf_png"}, {"inputs", List{"/tmp/a.pdf"}}});
    loop.runUntil([&] { return engine->running.load(); });
    events.clear();
    palette->onFilesDropped({"/tmp/b.pdf"});
    shell->shortcutTrigger();
    loop.runPending();
    EXPECT_EQ(eventTypes(), std::vector<std::string>{"openPalette"});
    EXPECT_TRUE(palette->invocations.empty());
}

TEST_F(BridgeSelection, ShortcutResolvesTheFinderSelection)
{
    // The shortcut reads the file manager's selection and icon frame. The frame goes to the
    // palette invocation, and reduceMotion goes into the openPalette event.
    shell->finderUrls = {"/tmp/Relatório.final.pdf"};
    shell->finderFrame = ScreenRect{10, 20, 64, 64};
    shell->reduceMotion = true;
    shell->shortcutTrigger();
    settle();
    // Order: the cleared selection, then the palette opening, then the inspected result.
    EXPECT_EQ(eventTypes(), (std::vector<std::string>{"selectionResolved", "openPalette", "selectionResolved"}));
    EXPECT_EQ(eventsOfType("openPalette")[0]["reduceMotion"], Value(true));
    ASSERT_EQ(palette->invocations.size(), 1u);
    EXPECT_EQ(palette->invocations[0], (ScreenRect{10, 20, 64, 64}));
    EXPECT_EQ(palette->calls, std::vector<std::string>{"show"});
    EXPECT_EQ(eventsOfType("selectionResolved")[1]["files"].asList()[0]["name"], Value("Relatório.final.pdf"));
}

TEST_F(BridgeSelection, FinderFailureBecomesTheMessage)
{
    // The file manager's failure becomes the message of the cleared selection. No result follows,
    // and the palette is invoked without a frame.
    shell->finderFailure = "Select a file in the file manager first.";
    shell->shortcutTrigger();
    settle();
    EXPECT_EQ(eventTypes(), (std::vector<std::string>{"selectionResolved", "openPalette"}));
    EXPECT_EQ(eventsOfType("selectionResolved")[0]["message"], Value("Select a file in the file manager first."));
    ASSERT_EQ(palette->invocations.size(), 1u);
    EXPECT_FALSE(palette->invocations[0].has_value());
}

TEST_F(BridgeSelection, GestureOpensWithoutFilesAndItsMessage)
{
    // The gesture opens the palette with no files and a fixed message, and nothing is inspected.
    shell->gestureTrigger();
    settle();
    EXPECT_EQ(eventTypes(), (std::vector<std::string>{"selectionResolved", "openPalette"}));
    EXPECT_EQ(eventsOfType("selectionResolved")[0]["message"],
              Value("The clicked file cannot be verified safely. Drop or choose the file to confirm it."));
    EXPECT_TRUE(engine->inspected.empty());
}

TEST_F(BridgeSelection, SelectionResolvedBeforeReadyArrivesInTheReadyReply)
{
    // A second bridge whose UI has not called "ready" yet.
    events.clear();
    replaceBridge(std::make_unique<RecordingEngine>(engine));
    // Inspection succeeds, so the given message does not survive: the ready reply's message is
    // empty.
    bridge->select({"/tmp/early.pdf"}, std::string("ignored after inspection"));
    settle();
    EXPECT_TRUE(events.empty());
    // The ready reply carries the kept result, including the tools list, whose first entry names
    // split_pdf.
    auto ready = call("ready").value();
    ASSERT_EQ(ready["files"].asList().size(), 1u);
    EXPECT_EQ(ready["message"], Value(""));
    EXPECT_EQ(ready["tools"].asList()[0]["nativeAction"], Value("split_pdf"));
}

} // namespace
} // namespace sorvane::test
