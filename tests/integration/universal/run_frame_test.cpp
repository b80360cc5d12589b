// The universal engine's job frame: selection and capability checks, the destination, the
// workspace, final names, the output budget, roll-back and cancellation. Subtitle conversions are
// the work here: they need no outside converter, so these tests are about the frame alone.
#include "universal_fixtures.h"

#include "core/base/conversion_failure.h"
#include "core/engine/recent_workspace_folders.h"
#include "core/tools/local_toolchain.h"
#include "core/universal/job_engine.h"
#include "core/universal/result_placement.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

namespace sorvane::universal_testing {
namespace {

// cue is SRT with LF line ends; vtt is what it must become. The cue numbers are dropped, the
// commas in times become dots and a WEBVTT header is added.
const std::string cue = "1\n00:00:01,000 --> 00:00:02,500\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n";
const std::string vtt = "WEBVTT\n\n00:00:01.000 --> 00:00:02.500\nHello\n\n00:00:03.000 --> 00:00:04.000\nWorld\n";

// Every input of these tests is the same two-cue subtitle, written under the given name in the
// temp folder.
fs::path subtitle(const TempFolder& folder, const std::string& name)
{
    return writeFile(folder / name, cue);
}

// The number of input paths, and the capabilityID option; nullopt leaves the option out of the job
// altogether.
struct SelectionRow {
    const char* name;
    std::size_t inputs;
    std::optional<channel::Value> capabilityID;
};

// gtest prints a parameter with this in failure messages, so a failing row shows its name rather
// than its bytes.
void PrintTo(const SelectionRow& row, std::ostream* out)
{
    *out << row.name;
}

class RunSelection : public ::testing::TestWithParam<SelectionRow> {};

TEST_P(RunSelection, IsCheckedBeforeAnythingIsInspected)
{
    const SelectionRow& row = GetParam();
    TempFolder folder;
    // Missing files: inspecting them would fail with another text.
    Job job{std::vector<fs::path>(row.inputs, folder / "missing.srt"), {}, {}, {}, {}};
    if (row.capabilityID)
        job.options["capabilityID"] = *row.capabilityID;
    EXPECT_EQ(runJob(job).failure, UniversalEngine::chooseCapabilityText);
    EXPECT_TRUE(folderNames(folder.path()).empty());
}

// Zero inputs, too many inputs (101), no capability, and a capability given as an integer instead
// of text all end with the same choose-a-capability text.
INSTANTIATE_TEST_SUITE_P(Rows, RunSelection,
                         ::testing::Values(SelectionRow{"NoInputs", 0, channel::Value("convert.vtt")},
                                           SelectionRow{"HundredAndOneInputs", 101, channel::Value("convert.vtt")},
                                           SelectionRow{"NoCapability", 1, std::nullopt},
                                           SelectionRow{"CapabilityNotText", 1, channel::Value(std::int64_t{3})}),
                         test::RowName());

TEST(UniversalRun, CapabilityMustBeOfferedForTheSelection)
{
    TempFolder folder;
    // convert.pdf is not offered for a subtitle. The job fails with notApplicableText and leaves
    // only the input in the folder.
    const JobOutcome outcome = runCapability("convert.pdf", {subtitle(folder, "a.srt")});
    EXPECT_EQ(outcome.failure, UniversalEngine::notApplicableText);
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"a.srt"});
}

TEST(UniversalRun, AMissingToolGivesItsRequirementWithoutAWorkspace)
{
    TempFolder folder;
    const fs::path noTools = folder / "no-tools";
    fs::create_directory(noTools);
    const fs::path zip = folder / "photos.zip";
    // The zip is made with the real zip before tool search is narrowed, so only the job itself
    // sees the empty tool folder.
    runTool({"zip", "-qj", zip.string(), subtitle(folder, "a.srt").string()});
    const auto before = folderNames(folder.path());

    // With the search pointed at an empty folder, the 7zz that convert.tar needs for a zip is
    // missing. The failure names it, and the unchanged listing shows no workspace was made.
    ToolSearchOverride nothingInstalled({noTools});
    const JobOutcome outcome = runCapability("convert.tar", {zip});
    EXPECT_EQ(outcome.failure, "Requires local 7zz. Install it and reselect the file.");
    EXPECT_EQ(folderNames(folder.path()), before);
}

// make builds the destination inside the test's folder. systemError marks the row whose failure is
// the system's own text rather than notWritableText.
struct DestinationRow {
    const char* name;
    fs::path (*make)(const TempFolder&);
    bool systemError; // the folder's attributes cannot be read
};

void PrintTo(const DestinationRow& row, std::ostream* out)
{
    *out << row.name;
}

class RunDestination : public ::testing::TestWithParam<DestinationRow> {};

TEST_P(RunDestination, MustBeAWritableFolder)
{
    const DestinationRow& row = GetParam();
    TempFolder folder;
    const fs::path input = subtitle(folder, "a.srt");
    const fs::path destination = row.make(folder);
    const JobOutcome outcome = runJob(Job{{input}, {{"capabilityID", "convert.vtt"}}, destination, {}, {}});
    ASSERT_TRUE(outcome.failure);
    if (row.systemError)
        EXPECT_EQ(*outcome.failure, "No such file or directory");
    else
        EXPECT_EQ(*outcome.failure, UniversalEngine::notWritableText);
    EXPECT_TRUE(noWorkspaceLeft(folder.path()));
}

// AFile uses the input file itself as the destination, Missing a path that does not exist, and
// ReadOnly a folder the job cannot write into.
INSTANTIATE_TEST_SUITE_P(
    Rows, RunDestination,
    ::testing::Values(DestinationRow{"AFile", [](const TempFolder& f) { return f / "a.srt"; }, false},
                      DestinationRow{"Missing", [](const TempFolder& f) { return f / "gone"; }, true},
                      DestinationRow{"ReadOnly", [](const TempFolder& f) { return test::readOnlyFolder(f.path()); },
                                     false}),
    test::RowName());

TEST(UniversalRun, EachInputGivesItsOwnNamedResultInOrder)
{
    TempFolder folder;
    // Inputs are given b then a. Results follow input order, and there is one progress report per
    // finished input, with the input count as the total.
    const JobOutcome outcome = runCapability("convert.vtt", {subtitle(folder, "b.srt"), subtitle(folder, "a.srt")});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(fileNames(outcome.outputs), (std::vector<std::string>{"b.vtt", "a.vtt"}));
    EXPECT_EQ(readText(folder / "a.vtt"), vtt);
    EXPECT_EQ(outcome.progress, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 2}, {2, 2}}));
    EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"a.srt", "a.vtt", "b.srt", "b.vtt"}));
}

// An existing file already holds the plain result name, so the result takes -converted-2 and the
// existing file keeps its content.
TEST(UniversalRun, TakenNamesAndInputNamesGetTheNextNumber)
{
    TempFolder folder;
    writeFile(folder / "Relatório.final.vtt", "existing");
    const fs::path input = subtitle(folder, "Relatório.final.srt");
    // A WebVTT file converted to WebVTT: the result's name is the input's own, which is skipped.
    const fs::path sameName = writeFile(folder / "Talk.vtt", vtt);

    const JobOutcome outcome = runCapability("convert.vtt", {input});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"Relatório.final-converted-2.vtt"});
    EXPECT_EQ(readText(folder / "Relatório.final.vtt"), "existing");

    // Converting Talk.vtt to WebVTT would give the input's own name, so that name is also treated
    // as taken and the input is left as it was.
    const JobOutcome again = runCapability("convert.vtt", {sameName});
    ASSERT_FALSE(again.failure) << *again.failure;
    EXPECT_EQ(fileNames(again.outputs), std::vector<std::string>{"Talk-converted-2.vtt"});
    EXPECT_EQ(readText(sameName), vtt);
}

TEST(UniversalRun, OutputsAboveTheLimitRemoveWhatWasAlreadyPlaced)
{
    TempFolder folder;
    Job job{{subtitle(folder, "a.srt"), subtitle(folder, "b.srt")}, {{"capabilityID", "convert.vtt"}}, {}, {}, {}};
    // Room for the first result only.
    job.settings.outputLimit = vtt.size() + 1;
    const JobOutcome outcome = runJob(job);
    EXPECT_EQ(outcome.failure, universal::outputLimitText);
    EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"a.srt", "b.srt"}));

    // Exactly the two results' total passes, so a total equal to the limit is allowed. The folder
    // holds no results from the failed run, so the names a.vtt and b.vtt are free again.
    job.settings.outputLimit = 2 * vtt.size();
    const JobOutcome exact = runJob(job);
    EXPECT_FALSE(exact.failure) << *exact.failure;
}

TEST(UniversalRun, CancelBetweenInputsLeavesNothing)
{
    TempFolder folder;
    Job job{{subtitle(folder, "a.srt"), subtitle(folder, "b.srt")}, {{"capabilityID", "convert.vtt"}}, {}, {}, {}};
    // The first progress report cancels. No second report follows, the job ends as cancelled, and
    // the first input's result is not left behind.
    job.onProgress = [](std::int64_t, std::int64_t, CancellationToken& token) { token.cancel(); };
    const JobOutcome outcome = runJob(job);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.failure, ConversionFailure::cancelledText);
    EXPECT_EQ(outcome.progress.size(), 1u);
    EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"a.srt", "b.srt"}));
}

// The product's engine hands universal jobs on with its list of workspace folders, so the tray
// application's clean-up also looks where a killed universal job worked.
TEST(UniversalRun, ListsItsOutputFolderWithTheNativeEngines)
{
    TempFolder state;
    TempFolder folder;
    EngineSettings settings;
    // The list of workspace folders is kept under a temp folder so the test reads back only what
    // this run recorded.
    settings.recentFolders = state / "sorvane" / "workspace-folders";
    JobEngine engine(settings);
    CancellationToken token;
    const auto outputs = engine.run(
        {.action = "universal", .capabilityID = "convert.vtt", .inputs = {subtitle(folder, "a.srt")}}, token, {});
    EXPECT_EQ(fileNames(outputs), std::vector<std::string>{"a.vtt"});
    // With no destination, the job worked in the input's folder, and that folder is the one
    // recorded.
    EXPECT_EQ(RecentWorkspaceFolders(settings.recentFolders).folders(), std::vector<fs::path>{folder.path()});
}

TEST(UniversalRun, AFailingInputFailsTheJobAndLeavesNoWorkspace)
{
    TempFolder folder;
    // The cue ends at 4 s after starting at 5 s. Because this bad input comes second, the test
    // also shows that a.vtt, already made from the first input, is removed.
    const fs::path bad = writeFile(folder / "bad.srt", "1\n00:00:05,000 --> 00:00:04,000\nBackwards\n");
    const JobOutcome outcome = runCapability("convert.vtt", {subtitle(folder, "a.srt"), bad});
    EXPECT_EQ(outcome.failure, "Subtitle cue end must follow its start.");
    EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"a.srt", "bad.srt"}));
}

} // namespace
} // namespace sorvane::universal_testing
