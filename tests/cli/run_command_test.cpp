// `sorvane run` end to end: the built executable, its output streams, exit codes and Ctrl-C.

#include "support/fixtures.h"
#include "support/temp_folder.h"

#include "core/platform/pdf_document.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <csignal>

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

// The state folder of the started programs (where `sorvane run` lists the folders it used), so
// that the tests never write into the user's own.
const TempFolder& stateFolder()
{
    static const TempFolder folder;
    return folder;
}

ProgramResult run(const std::vector<std::string>& arguments, ProgramOptions options = {})
{
    std::vector<std::string> argv{SORVANE_EXECUTABLE, "run"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    options.env.emplace("XDG_STATE_HOME", stateFolder().path().string());
    return runProgram(argv, options);
}

TEST(RunCommand, PrintsPlacedPathsAndProgress)
{
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / "Relatório.final.pdf", 2);
    const fs::path out = folder / "out";
    fs::create_directory(out);
    const ProgramResult finished =
        run({"--action", "pdf_png", "--option", "quality=0.5", "--destination", out.string(), input.string()});
    EXPECT_EQ(finished.exit, 0) << finished.err;
    EXPECT_EQ(finished.out, (out / "Relatório.final-page-1.png").string() + "\n" +
                                (out / "Relatório.final-page-2.png").string() + "\n");
    EXPECT_EQ(finished.err, "1/2\n2/2\n"); // not a terminal: plain lines
}

TEST(RunCommand, OptionValuesAreReadAsTheirFieldsDeclare)
{
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / "report.pdf", 3);
    // Page numbers count from 1, in the plain or the JSON form.
    const ProgramResult finished =
        run({"--action", "edit_pdf", "--option", "pages=[3, 1]", "--option", "rotations={\"3\": -90}", input.string()});
    ASSERT_EQ(finished.exit, 0) << finished.err;
    const PdfDocument edited = *PdfDocument::open(folder / "report-edited.pdf");
    ASSERT_EQ(edited.pageCount(), 2);
    EXPECT_EQ(edited.page(0)->text(), "Page 3\n");
    EXPECT_EQ(edited.page(0)->rotation(), 270);

    // A text option stays text: a range.
    const ProgramResult split = run({"--action", "split_pdf", "--option", "range=2-3", input.string()});
    ASSERT_EQ(split.exit, 0) << split.err;
    EXPECT_EQ(PdfDocument::open(folder / "report-split.pdf")->pageCount(), 2);
}

// A scan as a user has one: a noisy grey picture of text (ImageMagick), made into a PDF by
// `run --action images_pdf`; `--option searchablePdf=true` turns it into a PDF that pdftotext reads.
TEST(RunCommand, RecognizeTextWritesASearchablePdfOnRequest)
{
    TempFolder folder;
    const fs::path picture = folder / "letter (scan).png";
    // A fixed noise seed, and a font every system with the dependencies has.
    std::vector<std::string> draw{"convert", "-seed", "7", "-size", "1000x360", "xc:white", "-fill", "black"};
    draw.insert(draw.end(), {"-font", "DejaVu-Sans", "-pointsize", "44", "-draw", "text 60,120 'Shipping invoice'"});
    draw.insert(draw.end(), {"-draw", "text 60,220 'Delivered on Monday'", "-rotate", "0.4", "-attenuate", "0.4"});
    draw.insert(draw.end(), {"+noise", "Gaussian", "-blur", "0x0.6", "-colorspace", "Gray", picture.string()});
    const ProgramResult drawn = runProgram(draw);
    ASSERT_EQ(drawn.exit, 0) << drawn.err;
    const ProgramResult combined = run({"--action", "images_pdf", picture.string()});
    ASSERT_EQ(combined.exit, 0) << combined.err;
    const fs::path scan = folder / "letter (scan)-combined.pdf";
    const PdfRect scanBox = PdfDocument::open(scan)->page(0)->mediaBox();

    const ProgramResult text = run({"--action", "ocr", scan.string()});
    ASSERT_EQ(text.exit, 0) << text.err;
    EXPECT_EQ(text.out, (folder / "letter (scan)-combined-ocr.txt").string() + "\n");

    const ProgramResult searchable = run({"--action", "ocr", "--option", "searchablePdf=true", scan.string()});
    ASSERT_EQ(searchable.exit, 0) << searchable.err;
    const fs::path result = folder / "letter (scan)-combined-ocr.pdf";
    EXPECT_EQ(searchable.out, result.string() + "\n");
    const ProgramResult read = runProgram({"pdftotext", result.string(), "-"});
    ASSERT_EQ(read.exit, 0) << read.err;
    EXPECT_NE(read.out.find("Shipping invoice"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("Delivered on Monday"), std::string::npos) << read.out;
    const PdfDocument output = *PdfDocument::open(result);
    ASSERT_EQ(output.pageCount(), 1);
    EXPECT_EQ(output.page(0)->mediaBox().width, scanBox.width);
    EXPECT_EQ(output.page(0)->mediaBox().height, scanBox.height);

    const ProgramResult wrong = run({"--action", "ocr", "--option", "searchablePdf=yes", scan.string()});
    EXPECT_EQ(wrong.exit, 2);
    EXPECT_NE(wrong.err.find("option searchablePdf expects true or false, not 'yes'"), std::string::npos) << wrong.err;
}

TEST(RunCommand, FailuresAndUsage)
{
    TempFolder folder;
    const fs::path a = makeNumberedPdf(folder / "a.pdf", 1);
    const fs::path b = makeNumberedPdf(folder / "b.pdf", 1);
    const ProgramResult failed = run({"--action", "split_pdf", a.string(), b.string()});
    EXPECT_EQ(failed.exit, 1);
    EXPECT_EQ(failed.err, "Select one PDF for this action.\n");
    EXPECT_TRUE(failed.out.empty());

    EXPECT_EQ(run({a.string()}).exit, 2);                                         // no action
    EXPECT_EQ(run({"--action", "pdf_png"}).exit, 2);                              // no path
    EXPECT_EQ(run({"--action", "pdf_png", "--option", "x", a.string()}).exit, 2); // no '='
    EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"a.pdf", "b.pdf"}));
}

TEST(RunCommand, CtrlCCancelsAndCleansUp)
{
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / "long.pdf", 400);
    bool signalled = false;
    const ProgramResult finished =
        run({"--action", "pdf_png", input.string()}, {.onErr = [&](pid_t pid, const std::string& err) {
                // Interrupt once a few pages have been staged.
                if (!signalled && err.find("3/400\n") != std::string::npos) {
                    ::kill(pid, SIGINT);
                    signalled = true;
                }
            }});
    ASSERT_TRUE(signalled) << finished.err;
    EXPECT_EQ(finished.exit, 130);
    EXPECT_TRUE(finished.out.empty());
    EXPECT_NE(finished.err.find("Cancelled. Your source files are unchanged.\n"), std::string::npos);
    EXPECT_EQ(finished.err.find("400/400"), std::string::npos);
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"long.pdf"});
}

// A job killed outright (SIGKILL) cannot remove its workspace; the next job in that folder does.
TEST(RunCommand, AKilledJobsWorkspaceIsRemovedByTheNextJob)
{
    TempFolder folder;
    const fs::path input = makeNumberedPdf(folder / "long.pdf", 400);
    bool killed = false;
    run({"--action", "pdf_png", input.string()}, {.onErr = [&](pid_t pid, const std::string& err) {
            if (!killed && err.find("3/400\n") != std::string::npos) {
                ::kill(pid, SIGKILL);
                killed = true;
            }
        }});
    ASSERT_TRUE(killed);
    const auto left = folderNames(folder.path());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(left[0].starts_with(".sorvane-")) << left[0]; // the killed job's workspace

    const fs::path other = makeNumberedPdf(folder / "other.pdf", 1);
    const ProgramResult next = run({"--action", "rotate_pdf", other.string()});
    ASSERT_EQ(next.exit, 0) << next.err;
    EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"long.pdf", "other-rotated.pdf", "other.pdf"}));
    // The folder is listed for the tray application's clean-up at start.
    const auto listed = readText(stateFolder() / "sorvane" / "workspace-folders");
    EXPECT_NE(listed.find(folder.path().string() + "\n"), std::string::npos) << listed;
}

// A catalog job works in the same kind of workspace, with its owner recorded: killed outright in
// the middle of its second input, the workspace it leaves is removed by the next job in the folder.
TEST(RunCommand, AKilledCatalogJobsWorkspaceIsRemovedByTheNextJob)
{
    TempFolder folder;
    std::vector<std::string> arguments{"--action", "convert.mp3"};
    for (const char* name : {"first.wav", "second.wav", "third.wav"}) {
        const ProgramResult made = runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                               "sine=frequency=440:duration=120", (folder / name).string()});
        ASSERT_EQ(made.exit, 0) << made.err;
        arguments.push_back((folder / name).string());
    }
    bool killed = false;
    run(arguments, {.onErr = [&](pid_t pid, const std::string& err) {
            if (!killed && err.find("1/3\n") != std::string::npos) {
                ::kill(pid, SIGKILL);
                killed = true;
            }
        }});
    ASSERT_TRUE(killed);
    const auto left = folderNames(folder.path());
    ASSERT_EQ(left.size(), 4u) << left.back();
    EXPECT_TRUE(left[0].starts_with(".sorvane-")) << left[0]; // the killed job's workspace
    EXPECT_TRUE(fs::exists(folder / left[0] / "owner"));

    // The next catalog job in that folder, one without an outside tool.
    writeFile(folder / "talk.srt", "1\n00:00:01,000 --> 00:00:02,500\nHello\n");
    const ProgramResult next = run({"--action", "convert.vtt", (folder / "talk.srt").string()});
    ASSERT_EQ(next.exit, 0) << next.err;
    EXPECT_EQ(folderNames(folder.path()),
              (std::vector<std::string>{"first.wav", "second.wav", "talk.srt", "talk.vtt", "third.wav"}));
}

} // namespace
} // namespace sorvane::test
