// find: the order of the fixed locations, PATH never consulted, and ImageMagick 6 standing in for
// magick (with the argument mapping that run applies).

#include <gtest/gtest.h>

#include <ostream>

#include "core/base/cancellation_token.h"
#include "core/tools/local_toolchain.h"
#include "tool_test_support.h"
#include "support/named_rows.h"

namespace sorvane {
namespace {

using test::TempFolder;
using test::writeTool;

class FindTest : public testing::Test {
protected:
    // Makes root/<relative> an executable file and returns its path.
    std::filesystem::path install(const std::string& relative)
    {
        const auto path = root_.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        return writeTool(path.parent_path(), path.filename().string(), "exit 0\n");
    }

    TempFolder root_;
};

TEST_F(FindTest, UsrLocalBinWinsOverUsrBin)
{
    const auto local = install("usr/local/bin/ffmpeg");
    install("usr/bin/ffmpeg");
    const auto override = ToolSearchOverride::belowRoot(root_.path());
    EXPECT_EQ(LocalToolchain::find("ffmpeg"), local);
}

TEST_F(FindTest, UsrBinWhenUsrLocalBinHasNone)
{
    const auto system = install("usr/bin/qpdf");
    const auto override = ToolSearchOverride::belowRoot(root_.path());
    EXPECT_EQ(LocalToolchain::find("qpdf"), system);
}

TEST_F(FindTest, NonExecutableFilesAndFoldersAreSkipped)
{
    const auto later = install("usr/bin/pandoc");
    std::filesystem::create_directories(root_.path() / "usr/local/bin");
    test::writeFile(root_.path() / "usr/local/bin/pandoc", "not executable");
    std::filesystem::create_directories(root_.path() / "usr/local/bin/tar");
    install("usr/bin/tar/inner");
    const auto override = ToolSearchOverride::belowRoot(root_.path());
    EXPECT_EQ(LocalToolchain::find("pandoc"), later);
    EXPECT_FALSE(LocalToolchain::find("tar").has_value());
}

TEST_F(FindTest, PathIsNeverConsulted)
{
    const auto elsewhere = root_.folder("elsewhere/bin");
    writeTool(elsewhere, "sorvane-probe-tool", "exit 0\n");
    const test::ScopedEnvironment path("PATH", elsewhere.string() + ":/usr/bin:/bin");
    EXPECT_FALSE(LocalToolchain::find("sorvane-probe-tool").has_value());
    const auto override = ToolSearchOverride::belowRoot(root_.path());
    EXPECT_FALSE(LocalToolchain::find("sorvane-probe-tool").has_value());
}

TEST_F(FindTest, OfficeEngineLocationsInOrder)
{
    const auto override = ToolSearchOverride::belowRoot(root_.path());
    EXPECT_FALSE(LocalToolchain::find("soffice").has_value());

    const auto older = install("opt/libreoffice7.6/program/soffice");
    const auto newer = install("opt/libreoffice24.2/program/soffice");
    EXPECT_EQ(LocalToolchain::find("soffice"), newer);
    std::filesystem::remove(newer);
    EXPECT_EQ(LocalToolchain::find("soffice"), older);

    const auto packaged = install("usr/lib/libreoffice/program/soffice");
    EXPECT_EQ(LocalToolchain::find("soffice"), packaged);
    const auto link = install("usr/bin/soffice");
    EXPECT_EQ(LocalToolchain::find("soffice"), link);
    const auto local = install("usr/local/bin/soffice");
    EXPECT_EQ(LocalToolchain::find("soffice"), local);
}

TEST_F(FindTest, MagickFallsBackToImageMagick6Convert)
{
    const auto override = ToolSearchOverride::belowRoot(root_.path());
    EXPECT_FALSE(LocalToolchain::find("magick").has_value());
    const auto convert = install("usr/bin/convert");
    EXPECT_EQ(LocalToolchain::find("magick"), convert);
    const auto magick = install("usr/bin/magick");
    EXPECT_EQ(LocalToolchain::find("magick"), magick);
}

TEST_F(FindTest, DirectoryOverrideMakesAToolMissing)
{
    const ToolSearchOverride override({root_.folder("empty")});
    for (const char* tool : {"ffmpeg", "ffprobe", "magick", "qpdf", "pandoc", "soffice", "7zz", "unzip", "zip", "tar"})
        EXPECT_FALSE(LocalToolchain::find(tool).has_value()) << tool;
}

TEST(FindOnThisMachine, InstalledToolsAreFoundInFixedLocations)
{
    for (const char* tool : {"ffmpeg", "ffprobe", "qpdf", "pandoc", "soffice", "7zz", "unzip", "zip", "tar", "bwrap"}) {
        const auto path = LocalToolchain::find(tool);
        ASSERT_TRUE(path.has_value()) << tool << " is not installed (scripts/install-deps)";
        const auto folder = path->parent_path().string();
        EXPECT_TRUE(folder == "/usr/local/bin" || folder == "/usr/bin" || folder == "/usr/lib/libreoffice/program"
                    || folder.starts_with("/opt/libreoffice"))
            << *path;
    }
    const auto magick = LocalToolchain::find("magick");
    ASSERT_TRUE(magick.has_value()) << "ImageMagick is not installed (scripts/install-deps)";
    EXPECT_TRUE(magick->filename() == "magick" || magick->filename() == "convert") << *magick;
    EXPECT_FALSE(LocalToolchain::find("sorvane-no-such-tool").has_value());
}

// run("magick", ...) with ImageMagick 6: the first argument picks the IM6 program.
struct MagickRow {
    const char* name;
    std::vector<std::string> arguments;
    std::string expected; // what the fake program prints: its name and arguments
};

// ctest shows the row's name instead of its bytes.
void PrintTo(const MagickRow& row, std::ostream* out) { *out << row.name; }

class MagickMapping : public testing::TestWithParam<MagickRow> {};

TEST_P(MagickMapping, RunsTheImageMagick6Program)
{
    TempFolder folder;
    const auto bin = folder.folder("bin");
    for (const char* program : {"convert", "identify", "montage", "mogrify"})
        writeTool(bin, program, std::string("echo \"") + program + ":$*\"\n");
    const ToolSearchOverride override({bin});
    CancellationToken token;
    const auto log = LocalToolchain::run(
        {.tool = "magick", .arguments = GetParam().arguments, .workingFolder = folder.folder("work"), .timeout = 30},
        token);
    EXPECT_EQ(test::text(log), GetParam().expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MagickMapping,
    testing::Values(MagickRow{"plain", {"in.png[0]", "-resize", "50%", "out.jpg"}, "convert:in.png[0] -resize 50% out.jpg"},
                    MagickRow{"version", {"-version"}, "convert:-version"},
                    MagickRow{"identify", {"identify", "Relatório.final.png"}, "identify:Relatório.final.png"},
                    MagickRow{"montage", {"montage", "a.png", "b.png", "out.png"}, "montage:a.png b.png out.png"},
                    MagickRow{"mogrify", {"mogrify", "-strip", "a.png"}, "mogrify:-strip a.png"},
                    MagickRow{"convertWord", {"convert", "a.png", "b.gif"}, "convert:a.png b.gif"}),
    test::RowName());

TEST(MagickMapping, ImageMagick7TakesTheArgumentsAsTheyAre)
{
    TempFolder folder;
    const auto bin = folder.folder("bin");
    writeTool(bin, "magick", "echo \"magick:$*\"\n");
    writeTool(bin, "identify", "echo \"identify:$*\"\n");
    const ToolSearchOverride override({bin});
    CancellationToken token;
    const auto log = LocalToolchain::run(
        {.tool = "magick", .arguments = {"identify", "a.png"}, .workingFolder = folder.folder("work"), .timeout = 30},
        token);
    EXPECT_EQ(test::text(log), "magick:identify a.png\n");
}

TEST(MagickMapping, MissingImageMagick6ProgramIsAMissingMagick)
{
    TempFolder folder;
    const auto bin = folder.folder("bin");
    writeTool(bin, "convert", "exit 0\n");
    const ToolSearchOverride override({bin});
    CancellationToken token;
    try {
        LocalToolchain::run({.tool = "magick",
                             .arguments = {"identify", "a.png"},
                             .workingFolder = folder.folder("work"),
                             .timeout = 30},
                            token);
        FAIL() << "expected a failure";
    } catch (const ConversionFailure& failure) {
        EXPECT_EQ(failure.description(), "Install magick to use this local operation, then reopen the file.");
    }
}

} // namespace
} // namespace sorvane
