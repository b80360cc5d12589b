// The job frame: validation order, output folder rules, workspace clean-up, placement names,
// roll-back, page and byte budgets.

#include "engine_fixtures.h"

#include "core/engine/output_placement.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <system_error>

namespace sorvane::test {
namespace {

TEST(EngineFrame, InputCountIsCheckedBeforeInspection)
{
    TempFolder folder;
    // Paths that do not exist: inspection would fail on them, so the count check must come first.
    std::vector<fs::path> tooMany(101, folder / "missing.png");
    // An empty list falls below the lower bound and gets the same text as 101 inputs.
    EXPECT_EQ(runEngine("image_png", {}).failure, "Choose 1–100 files.");
    EXPECT_EQ(runEngine("image_png", tooMany).failure, "Choose 1–100 files.");

    // 100 is the upper bound and is accepted. Each image counts as one unit, so the last report is
    // (100, 100).
    std::vector<fs::path> hundred;
    for (int i = 0; i < 100; ++i)
        hundred.push_back(makeImage(folder / ("image " + std::to_string(i) + ".jpg"), 16, 16));
    const fs::path out = folder / "out";
    fs::create_directory(out);
    const RunOutcome outcome = runEngine("image_png", hundred, {}, out);
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(outcome.outputs.size(), 100u);
    EXPECT_EQ(outcome.progress.back(), std::make_pair(std::int64_t{100}, std::int64_t{100}));
}

// A request that validation refuses, with the exact text the user would see.
struct ValidationRow {
    const char* name;
    const char* action;
    std::vector<const char*> inputs; // names of fixtures in the folder
    const char* failure;

    // googletest calls PrintTo, so a failing row is reported by its name.
    friend void PrintTo(const ValidationRow& row, std::ostream* out) { *out << row.name; }
};

class EngineValidation : public ::testing::TestWithParam<ValidationRow> {};

TEST_P(EngineValidation, FailsBeforeWritingAnything)
{
    const ValidationRow& row = GetParam();
    TempFolder folder;
    // Every row gets the same three fixtures, so the before and after listings compare a non-empty
    // folder.
    makeNumberedPdf(folder / "Relatório.final.pdf", 2);
    makeNumberedPdf(folder / "b.pdf", 1);
    makeImage(folder / "photo.png", 20, 10);
    std::vector<fs::path> inputs;
    for (const char* name : row.inputs)
        inputs.push_back(folder / name);
    const auto before = folderNames(folder.path());

    const RunOutcome outcome = runEngine(row.action, inputs);
    EXPECT_EQ(outcome.failure, row.failure);
    // No progress report at all shows that the failure came before any work started.
    EXPECT_TRUE(outcome.progress.empty());
    EXPECT_EQ(folderNames(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EngineValidation,
    ::testing::Values(
        ValidationRow{"UnknownAction", "print", {"photo.png"}, "This action is unavailable."},
        ValidationRow{"PdfActionWithImage",
                      "pdf_png",
                      {"Relatório.final.pdf", "photo.png"},
                      "All selected files must be PDFs for this action."},
        ValidationRow{"ImageActionWithPdf",
                      "resize",
                      {"photo.png", "b.pdf"},
                      "All selected files must be images for this action."},
        ValidationRow{"SplitOfTwo", "split_pdf", {"Relatório.final.pdf", "b.pdf"}, "Select one PDF for this action."},
        ValidationRow{"EditOfTwo", "edit_pdf", {"Relatório.final.pdf", "b.pdf"}, "Select one PDF for this action."},
        // The native engine does not take catalog capabilities; one that reaches it is our bug.
        ValidationRow{"UniversalWithoutItsEngine", "universal", {"photo.png"}, internalErrorText}),
    test::RowName());

// A merge of a single PDF is accepted, and its output still takes the "-combined" suffix.
TEST(EngineFrame, MergeOfOnePdfRuns)
{
    TempFolder folder;
    const RunOutcome outcome = runEngine("merge_pdf", {makeNumberedPdf(folder / "report.pdf", 2)});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(fileNames(outcome.outputs), std::vector<std::string>{"report-combined.pdf"});
    EXPECT_TRUE(noWorkspaceLeft(folder.path()));
}

struct FolderRow {
    const char* name;
    // A function of the temporary folder, because that folder's path is only known inside the
    // test.
    std::function<fs::path(const TempFolder&)> destination;
    bool systemError; // the operating system's error rather than the not-writable text

    friend void PrintTo(const FolderRow& row, std::ostream* out) { *out << row.name; }
};

class OutputFolder : public ::testing::TestWithParam<FolderRow> {};

TEST_P(OutputFolder, IsRefusedWithoutLeavingAWorkspace)
{
    const FolderRow& row = GetParam();
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / "report.pdf", 1);
    const fs::path destination = row.destination(folder);

    // The test calls engine.run directly rather than through runEngine. runEngine's catch of
    // std::exception would reduce the system_error to text and lose its error code.
    ConversionEngine engine;
    CancellationToken token;
    try {
        engine.run("pdf_png", {input}, destination, {}, token, {});
        FAIL() << "the job ran";
    } catch (const ConversionFailure& failure) {
        EXPECT_FALSE(row.systemError);
        EXPECT_EQ(failure.description(), "The output folder is not writable. Choose another folder.");
    } catch (const std::system_error& error) {
        EXPECT_TRUE(row.systemError);
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
    // Only the input remains, so neither a workspace nor an output was made beside it.
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"report.pdf"});
    // Only the read-only row names an existing directory. The File row names a file and the
    // Missing row names nothing.
    if (fs::is_directory(destination)) {
        EXPECT_TRUE(noWorkspaceLeft(destination));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OutputFolder,
    ::testing::Values(FolderRow{"File", [](const TempFolder& f) { return f / "report.pdf"; }, false},
                      FolderRow{"Missing", [](const TempFolder& f) { return f / "gone" / "deeper"; }, true},
                      FolderRow{"ReadOnly", [](const TempFolder& f) { return readOnlyFolder(f.path()); }, false}),
    test::RowName());

// promote moves a staged file into the folder under the requested name, or under the first free
// numbered variant of it.
TEST(Placement, TakesTheNextFreeNumberedName)
{
    TempFolder folder;
    const fs::path staged = folder / "staged";
    std::ofstream(staged) << "new";
    std::ofstream(folder / "report.pdf") << "one";
    std::ofstream(folder / "report-converted-2.pdf") << "two";

    // Both "report.pdf" and "report-converted-2.pdf" are taken, so numbering goes on to 3. The
    // checks below confirm that the taken files keep their contents.
    const fs::path placed = promote(staged, "report.pdf", folder.path(), {});
    EXPECT_EQ(placed, folder / "report-converted-3.pdf");
    EXPECT_EQ(readText(placed), "new");
    EXPECT_EQ(readText(folder / "report.pdf"), "one");
    EXPECT_EQ(readText(folder / "report-converted-2.pdf"), "two");

    // A name cannot reach outside the folder.
    EXPECT_EQ(promote(staged, "../../Relatório.final.pdf", folder.path(), {}), folder / "Relatório.final.pdf");
    // A candidate equal to an input is skipped even when no file is there.
    EXPECT_EQ(promote(staged, "gone.pdf", folder.path(), {folder / "gone.pdf"}), folder / "gone-converted-2.pdf");
}

// Converting photo.png to PNG would produce the input's own path. The result moves to the numbered
// name and the input bytes stay as they were.
TEST(Placement, ResultNamedLikeItsInputNeverReplacesIt)
{
    TempFolder folder;
    const fs::path photo = makeImage(folder / "photo.png", 30, 20);
    const auto original = readBytes(photo);
    const RunOutcome outcome = runEngine("image_png", {photo});
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(outcome.outputs, std::vector<fs::path>{folder / "photo-converted-2.png"});
    EXPECT_EQ(readBytes(photo), original);
}

TEST(Placement, CancellingWhilePlacingRemovesWhatWasPlaced)
{
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / "report.pdf", 3);
    CancellationToken token;
    int placed = 0;
    EngineSettings settings;
    // The callback runs after each output is placed. Cancelling on the second call means the job
    // stops before the third page is placed.
    settings.placed = [&](const fs::path& path) {
        EXPECT_TRUE(fs::exists(path));
        if (++placed == 2)
            token.cancel();
    };
    const RunOutcome outcome = runEngine("pdf_png", {input}, {}, std::nullopt, settings, &token);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.failure, "Cancelled. Your source files are unchanged.");
    // Two files were placed and then rolled back, so only the input is left.
    EXPECT_EQ(placed, 2);
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"report.pdf"});
}

// The expected text is 5 + 2 + 4 + 2 = 13 bytes. A budget of 13 passes and a budget of 12 fails.
TEST(OutputBudget, ExactlyTheLimitPassesAndOneByteMoreFails)
{
    TempFolder folder;
    const fs::path input = makePdf(folder / "words.pdf", {textPage({"alpha"}), textPage({"beta"})});
    const std::string expected = "alpha\n\nbeta\n\n";

    EngineSettings exact;
    exact.outputBudget = expected.size();
    RunOutcome outcome = runEngine("extract_text", {input}, {}, std::nullopt, exact);
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(readText(outcome.outputs.at(0)), expected);
    // Removing the first result leaves only the input, which the listing check after the second
    // run expects.
    fs::remove(outcome.outputs.at(0));

    EngineSettings under;
    under.outputBudget = expected.size() - 1;
    outcome = runEngine("extract_text", {input}, {}, std::nullopt, under);
    // The failure text is fixed wording that names the 1 GB limit, whatever budget this run was
    // given.
    EXPECT_EQ(outcome.failure, "This job exceeds the 1 GB output safety limit. Process fewer pages or files.");
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"words.pdf"});
    // 1,073,741,824 is 2^30 bytes.
    EXPECT_EQ(JobWorkspace::defaultOutputBudget, 1'073'741'824u);
}

struct LockedPosition {
    const char* name;
    // 0, 1 or 2 puts the locked PDF first, between the two others, or last.
    int index; // where the locked PDF stands among the three inputs

    friend void PrintTo(const LockedPosition& row, std::ostream* out) { *out << row.name; }
};

class LockedInput : public ::testing::TestWithParam<LockedPosition> {};

TEST_P(LockedInput, FailsBeforeAnyOutputWhateverItsPosition)
{
    TempFolder folder;
    std::vector<fs::path> inputs{makeNumberedPdf(folder / "a.pdf", 2), makeNumberedPdf(folder / "b.pdf", 2)};
    // The locked PDF is a locked copy of a.pdf.
    const fs::path locked = makeLockedPdf(inputs[0], folder / "locked.pdf");
    inputs.insert(inputs.begin() + GetParam().index, locked);
    const auto before = folderNames(folder.path());

    const RunOutcome outcome = runEngine("pdf_png", inputs);
    EXPECT_EQ(outcome.failure, "Unlock this password-protected PDF in a PDF editor and save a copy first.");
    // Even when the locked PDF comes last there is no progress, because every input is inspected
    // before any page is rendered.
    EXPECT_TRUE(outcome.progress.empty());
    EXPECT_EQ(folderNames(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Positions, LockedInput,
                         ::testing::Values(LockedPosition{"First", 0}, LockedPosition{"Middle", 1},
                                           LockedPosition{"Last", 2}),
                         test::RowName());

// 300 + 250 = 550 pages. That is over the 500-page limit for merging but within the 1,000-page
// limit for rotating.
TEST(PageBudget, MergeIsLimitedTo500PagesButRotateTo1000)
{
    TempFolder folder;
    const std::vector<fs::path> inputs{makeNumberedPdf(folder / "a.pdf", 300), makeNumberedPdf(folder / "b.pdf", 250)};

    RunOutcome outcome = runEngine("merge_pdf", inputs);
    EXPECT_EQ(outcome.failure, "Use at most 500 pages in a merged PDF and 1,000 pages in other jobs.");
    EXPECT_TRUE(noWorkspaceLeft(folder.path()));

    outcome = runEngine("rotate_pdf", inputs);
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    EXPECT_EQ(fileNames(outcome.outputs), (std::vector<std::string>{"a-rotated.pdf", "b-rotated.pdf"}));
    // Rotating reports once per page, so there are 550 reports and the last is (550, 550).
    EXPECT_EQ(outcome.progress.size(), 550u);
    EXPECT_EQ(outcome.progress.back(), std::make_pair(std::int64_t{550}, std::int64_t{550}));
    EXPECT_TRUE(noWorkspaceLeft(folder.path()));
}

TEST(Workspace, FailureHalfWayLeavesNothingBehind)
{
    TempFolder folder;
    // The second input fails to render after the first one's pages were staged.
    const std::vector<fs::path> inputs{makeNumberedPdf(folder / "a.pdf", 2),
                                       makePdf(folder / "huge.pdf", {sizedPage(3200, 3200)})};
    const RunOutcome outcome = runEngine("pdf_png", inputs);
    EXPECT_EQ(outcome.failure, "This page exceeds the 40 megapixel rendering limit.");
    // Two reports show that both pages of a.pdf were done before huge.pdf failed. The listing then
    // shows that those staged pages were removed.
    EXPECT_EQ(outcome.progress.size(), 2u);
    EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"a.pdf", "huge.pdf"}));
}

} // namespace
} // namespace sorvane::test
