// What the command line loads: neither Qt nor the document libraries when it starts, a document
// module only when its job uses one, and the desktop commands are the tray executable's.

#include "support/fixtures.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

// Everything the dynamic loader opened during one run (LD_DEBUG=files writes one file per process).
std::string loadedDuring(const std::vector<std::string>& arguments, const fs::path& folder)
{
    const fs::path log = folder / "loader";
    fs::remove_all(log);
    fs::create_directory(log);
    const ProgramResult run = runProgram(
        arguments, {.env = {{"LD_DEBUG", "files"}, {"LD_DEBUG_OUTPUT", (log / "files").string()}}, .folder = folder});
    EXPECT_EQ(run.exit, 0) << run.err;
    std::string loaded;
    for (const fs::directory_entry& entry : fs::directory_iterator(log))
        loaded += readText(entry.path());
    return loaded;
}

TEST(CommandLineStartUp, LinksNeitherQtNorTheDocumentLibraries)
{
    const ProgramResult ldd = runProgram({"ldd", SORVANE_EXECUTABLE});
    ASSERT_EQ(ldd.exit, 0) << ldd.err;
    EXPECT_NE(ldd.out.find("libc.so"), std::string::npos) << ldd.out;
    for (const char* library :
         {"libQt6", "libvips", "libtesseract", "libpango", "libcairo", "libfontconfig", "libicu", "libApp"})
        EXPECT_EQ(ldd.out.find(library), std::string::npos) << library << " in\n" << ldd.out;
}

// Page images are written by the executable's own PNG and JPEG writers, and JPEG photos read and
// scaled by it: only a job that reads or scales other images opens the image module and libvips.
TEST(CommandLineStartUp, OpensTheImageModuleOnlyForAJobThatReadsImages)
{
    TempFolder folder;
    makePdf(folder.path() / "[draft] 50%.pdf", {textPage({"One page"})});

    const std::string text =
        loadedDuring({SORVANE_EXECUTABLE, "run", "--action", "extract_text", "--", "[draft] 50%.pdf"}, folder.path());
    EXPECT_TRUE(fs::exists(folder.path() / "[draft] 50%-text.txt"));
    EXPECT_EQ(text.find("sorvane-image.so"), std::string::npos);
    EXPECT_EQ(text.find("libvips"), std::string::npos);

    for (const char* action : {"pdf_png", "pdf_jpeg"}) {
        SCOPED_TRACE(action);
        const std::string pages =
            loadedDuring({SORVANE_EXECUTABLE, "run", "--action", action, "--", "[draft] 50%.pdf"}, folder.path());
        EXPECT_EQ(pages.find("sorvane-image.so"), std::string::npos);
        EXPECT_EQ(pages.find("libvips"), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(folder.path() / "[draft] 50%-page-1.png"));
    EXPECT_TRUE(fs::exists(folder.path() / "[draft] 50%-page-1.jpg"));

    // A JPEG is read, scaled and written by the executable itself; PNG and other formats need libvips.
    fs::create_directory(folder.path() / "resized");
    const std::string photo = loadedDuring(
        {SORVANE_EXECUTABLE, "run", "--action", "resize", "--destination", "resized", "--", "[draft] 50%-page-1.jpg"},
        folder.path());
    EXPECT_TRUE(fs::exists(folder.path() / "resized" / "[draft] 50%-page-1.png"));
    EXPECT_EQ(photo.find("sorvane-image.so"), std::string::npos);
    EXPECT_EQ(photo.find("libvips"), std::string::npos);

    const std::string images =
        loadedDuring({SORVANE_EXECUTABLE, "run", "--action", "resize", "--", "[draft] 50%-page-1.png"}, folder.path());
    EXPECT_NE(images.find("sorvane-image.so"), std::string::npos);
    EXPECT_NE(images.find("libvips"), std::string::npos);
    EXPECT_EQ(images.find("libtesseract"), std::string::npos);
}

// ICU's character rules are opened by the work that meets non-ASCII text, not by a PDF job.
TEST(CommandLineStartUp, OpensTheGraphemesModuleOnlyForNonAsciiText)
{
    TempFolder folder;
    makePdf(folder.path() / "-page?.pdf", {textPage({"One page"})});
    writeFile(folder.path() / "plain.csv", "name,note\nAnn,\"a, b\"\n");
    writeFile(folder.path() / "Relatório.csv", "name,note\nJosé,a\"\xcc\x81"
                                               "b\n");

    // A text file is first tried as an image, and libvips brings ICU in with its own libraries:
    // ICU's absence is checked on PDF jobs only.
    struct Row {
        std::vector<std::string> arguments;
        bool opensGraphemes;
        bool withoutIcu;
    };
    const std::vector<Row> rows{
        {{"run", "--action", "pdf_png", "--", "-page?.pdf"}, false, true},
        {{"run", "--action", "extract_text", "--", "-page?.pdf"}, false, true},
        {{"run", "--action", "convert.tsv", "--", "plain.csv"}, false, false},
        {{"run", "--action", "convert.tsv", "--", "Relatório.csv"}, true, false},
    };
    for (const Row& row : rows) {
        std::vector<std::string> arguments{SORVANE_EXECUTABLE};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        SCOPED_TRACE(row.arguments[2] + " " + row.arguments.back());
        const std::string loaded = loadedDuring(arguments, folder.path());
        EXPECT_EQ(loaded.find("sorvane-graphemes.so") != std::string::npos, row.opensGraphemes);
        if (row.withoutIcu) {
            EXPECT_EQ(loaded.find("libicu"), std::string::npos);
        }
    }
    EXPECT_EQ(readText(folder.path() / "plain.tsv"), "name\tnote\r\nAnn\ta, b\r\n");
    // A quote that carries a combining mark is one character with it, by ICU's rules: not doubled.
    EXPECT_EQ(readText(folder.path() / "Relatório.tsv"), "name\tnote\r\nJosé\t\"a\"\xcc\x81"
                                                         "b\"\r\n");
}

// Inspection of a video, a song or a text tells them from images by their first bytes, so a
// conversion of such files starts without the image module; a PNG's size is read from its chunks
// without it too. Any other picture, whatever its name, is still read by it.
TEST(CommandLineStartUp, InspectsMediaAndTextWithoutTheImageModule)
{
    TempFolder folder;
    const ProgramResult clip =
        runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:duration=0.5", "-f", "lavfi",
                    "-i", "sine=duration=0.5", "-pix_fmt", "yuv420p", "-shortest", "[clip] 50%.mp4"},
                   {.folder = folder.path()});
    ASSERT_EQ(clip.exit, 0) << clip.err;
    writeFile(folder.path() / "-notes.md", "# Notes\n\nSome *words*.\n");

    const std::string media =
        loadedDuring({SORVANE_EXECUTABLE, "inspect", "--", "[clip] 50%.mp4", "-notes.md"}, folder.path());
    EXPECT_EQ(media.find("sorvane-image.so"), std::string::npos);
    EXPECT_EQ(media.find("libvips"), std::string::npos);

    makeImage(folder.path() / "[still] 50%.png", 8, 8);
    const std::string png = loadedDuring({SORVANE_EXECUTABLE, "inspect", "--", "[still] 50%.png"}, folder.path());
    EXPECT_EQ(png.find("sorvane-image.so"), std::string::npos);
    EXPECT_EQ(png.find("libvips"), std::string::npos);

    makeImage(folder.path() / "still.webp", 8, 8);
    fs::rename(folder.path() / "still.webp", folder.path() / "still.mp4");
    const std::string images = loadedDuring({SORVANE_EXECUTABLE, "inspect", "--", "still.mp4"}, folder.path());
    EXPECT_NE(images.find("sorvane-image.so"), std::string::npos);
}

TEST(CommandLineStartUp, HandsTheInstanceCommandsToTheTrayExecutable)
{
    TempFolder folder;
    const fs::path runtime = folder.path() / "run";
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    // Without a running instance, quit is answered by the tray executable's instance commands.
    const ProgramResult quit =
        runProgram({SORVANE_EXECUTABLE, "quit"}, {.env = {{"XDG_RUNTIME_DIR", runtime.string()}}});
    EXPECT_EQ(quit.exit, 1);
    EXPECT_EQ(quit.err, "sorvane is not running.\n");
}

} // namespace
} // namespace sorvane::test
