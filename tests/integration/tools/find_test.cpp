// find: the order of the fixed locations, PATH never consulted, and ImageMagick 6 standing in for
// magick (with the argument mapping that run applies).

#include <gtest/gtest.h>

#include <ostream>

#include "core/base/cancellation_token.h"
#include "core/tools/local_toolchain.h"
#include "support/named_rows.h"
#include "tool_test_support.h"

namespace sorvane {
namespace {

using test::TempFolder;
using test::writeTool;

// Fixture that gives each test a fresh temporary root for fake tool files.
// ToolSearchOverride::belowRoot then makes find search the fixed locations below that root, so
// these tests see none of the machine's real tools.
class FindTest : public testing::Test {
protected:
    // Makes root/<relative> an executable file and returns its path.
    std::filesystem::path install(const std::string& relative)
    {
        // The relative path is joined under the root, so "usr/local/bin/ffmpeg" becomes
        // <root>/usr/local/bin/ffmpeg.
        const auto path = root_.path() / relative;
        // writeTool is given the parent folder, so every folder on the way there must exist first.
        std::filesystem::create_directories(path.parent_path());
        // The script only exits 0; find only needs the file to be present and executable.
        return writeTool(path.parent_path(), path.filename().string(), "exit 0\n");
    }

    TempFolder root_;
};

TEST_F(FindTest, UsrLocalBinWinsOverUsrBin)
{
    const auto local = install("usr/local/bin/ffmpeg");
    install("usr/bin/ffmpeg");
    // The override is held in a named constant so that it stays in force until the test ends. Both
    // copies of ffmpeg exist, so the result shows that usr/local/bin is searched before usr/bin.
    const auto override = ToolSearchOverride::belowRoot(root_.path());
    EXPECT_EQ(LocalToolchain::find("ffmpeg"), local);
}

TEST_F(FindTest, UsrBinWhenUsrLocalBinHasNone)
{
    // Only usr/bin holds qpdf, so find falls through to that folder.
    const auto system = install("usr/bin/qpdf");
    const auto override = ToolSearchOverride::belowRoot(root_.path());
    EXPECT_EQ(LocalToolchain::find("qpdf"), system);
}

TEST_F(FindTest, NonExecutableFilesAndFoldersAreSkipped)
{
    // pandoc is executable only in usr/bin. The copy in usr/local/bin is made with writeFile,
    // which sets no executable bit, so find must skip it and reach this one.
    const auto later = install("usr/bin/pandoc");
    std::filesystem::create_directories(root_.path() / "usr/local/bin");
    test::writeFile(root_.path() / "usr/local/bin/pandoc", "not executable");
    // A folder named after tar sits in usr/local/bin, and usr/bin also holds only a folder named
    // tar (the executable is one level deeper, at usr/bin/tar/inner). So no location holds a tar
    // that qualifies, and find returns no value.
    std::filesystem::create_directories(root_.path() / "usr/local/bin/tar");
    install("usr/bin/tar/inner");
    const auto override = ToolSearchOverride::belowRoot(root_.path());
    EXPECT_EQ(LocalToolchain::find("pandoc"), later);
    EXPECT_FALSE(LocalToolchain::find("tar").has_value());
}

TEST_F(FindTest, PathIsNeverConsulted)
{
    // The probe tool lives only in a folder that PATH names. It must stay unfound both against the
    // real fixed locations and against the override.
    const auto elsewhere = root_.folder("elsewhere/bin");
    writeTool(elsewhere, "sorvane-probe-tool", "exit 0\n");
    // PATH lists the probe's folder first, so a lookup through PATH would find the probe.
    const test::ScopedEnvironment path("PATH", elsewhere.string() + ":/usr/bin:/bin");
    // No override is active yet, so this call searches the machine's real fixed locations.
    EXPECT_FALSE(LocalToolchain::find("sorvane-probe-tool").has_value());
    const auto override = ToolSearchOverride::belowRoot(root_.path());
    EXPECT_FALSE(LocalToolchain::find("sorvane-probe-tool").has_value());
}

// Each install below adds a location that ranks above every location already filled. The expected
// result moves to it each time, which checks the order from last to first.
TEST_F(FindTest, OfficeEngineLocationsInOrder)
{
    // With an empty root, soffice is found nowhere, the /opt folders included.
    const auto override = ToolSearchOverride::belowRoot(root_.path());
    EXPECT_FALSE(LocalToolchain::find("soffice").has_value());

    const auto older = install("opt/libreoffice7.6/program/soffice");
    // 24.2 is chosen over 7.6. So the choice is not a descending text sort, where "libreoffice7.6"
    // would come first because '7' sorts above '2'.
    const auto newer = install("opt/libreoffice24.2/program/soffice");
    EXPECT_EQ(LocalToolchain::find("soffice"), newer);
    // With the newer install gone, the older /opt install is the one left.
    std::filesystem::remove(newer);
    EXPECT_EQ(LocalToolchain::find("soffice"), older);

    // usr/lib/libreoffice/program outranks both /opt folders. Next, usr/bin outranks that folder,
    // and usr/local/bin outranks all of them.
    const auto packaged = install("usr/lib/libreoffice/program/soffice");
    EXPECT_EQ(LocalToolchain::find("soffice"), packaged);
    const auto link = install("usr/bin/soffice");
    EXPECT_EQ(LocalToolchain::find("soffice"), link);
    const auto local = install("usr/local/bin/soffice");
    EXPECT_EQ(LocalToolchain::find("soffice"), local);
}

// What ImageMagick 6's convert prints first when asked for its version.
const std::string imageMagickVersion = "Version: ImageMagick 6.9.11-60 Q16 x86_64 2021-01-25 https://imagemagick.org";

// convert counts as magick here only because its script prints the ImageMagick 6 version line.
// Once a real magick appears in the same folder, magick wins over convert.
TEST_F(FindTest, MagickFallsBackToImageMagick6Convert)
{
    const auto bin = root_.folder("bin");
    // Built from a list of folders rather than a root, the override makes find search only those
    // folders.
    const ToolSearchOverride override({bin});
    EXPECT_FALSE(LocalToolchain::find("magick").has_value());
    const auto convert = writeTool(bin, "convert", "echo '" + imageMagickVersion + "'\n");
    EXPECT_EQ(LocalToolchain::find("magick"), convert);
    const auto magick = writeTool(bin, "magick", "exit 0\n");
    EXPECT_EQ(LocalToolchain::find("magick"), magick);
}

// Other packages install a "convert" too; it stands in for magick only when "convert -version"
// shows ImageMagick's version line. A wrapper that reaches the real ImageMagick is accepted.
struct ConvertRow {
    // Row name; the instantiation's lambda also uses it as the test name's suffix.
    const char* name;
    // Shell body of the fake convert.
    std::string script;
    // Whether that convert must be accepted as magick.
    bool isImageMagick;
};

// Makes gtest print the row's name in failure messages instead of its bytes.
void PrintTo(const ConvertRow& row, std::ostream* out)
{
    *out << row.name;
}

class ConvertCheck : public testing::TestWithParam<ConvertRow> {};

TEST_P(ConvertCheck, DecidesWhetherMagickIsAvailable)
{
    TempFolder folder;
    const auto bin = folder.folder("bin");
    const auto convert = writeTool(bin, "convert", GetParam().script);
    // A sibling identify program lets "magick identify" be run through the ImageMagick 6 mapping.
    // Reaching it prints "identified", which proves run used the convert it accepted.
    writeTool(bin, "identify", "echo identified\n");
    const ToolSearchOverride override({bin});
    CancellationToken token;
    if (GetParam().isImageMagick) {
        EXPECT_EQ(LocalToolchain::find("magick"), convert);
        EXPECT_EQ(test::text(LocalToolchain::run({.tool = "magick",
                                                  .arguments = {"identify", "a.png"},
                                                  .workingFolder = folder.folder("work"),
                                                  .timeout = 30},
                                                 token)),
                  "identified\n");
        return;
    }
    // A rejected convert leaves magick missing. run then throws the install message instead of
    // running convert.
    EXPECT_FALSE(LocalToolchain::find("magick").has_value());
    try {
        LocalToolchain::run({.tool = "magick",
                             .arguments = {"identify", "a.png"},
                             .workingFolder = folder.folder("work"),
                             .timeout = 30},
                            token);
        // Reached only when run returned without throwing.
        FAIL() << "a convert that is not ImageMagick stood in for magick";
    } catch (const ConversionFailure& failure) {
        EXPECT_EQ(failure.description(), "Install magick to use this local operation, then reopen the file.");
    }
}

// The ImageMagick6 row prints the version line. The wrapper row execs the machine's
// /usr/bin/convert, so it passes only where a real ImageMagick convert is installed there. The
// unit converter fails on -version. The fourth row names ImageMagick on stderr but prints no
// version line and exits 1. The silent row prints nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConvertCheck,
    testing::Values(ConvertRow{"ImageMagick6", "echo '" + imageMagickVersion + "'\n", true},
                    ConvertRow{"WrapperOfTheInstalledImageMagick", "exec /usr/bin/convert \"$@\"\n", true},
                    ConvertRow{"UnitConverter", "echo 'convert: unknown option -version' >&2\nexit 1\n", false},
                    ConvertRow{"NamesImageMagickButIsNot",
                               "echo 'convert: ImageMagick is not installed here, and this stand-in only prints a "
                               "PNG' >&2\nexit 1\n",
                               false},
                    ConvertRow{"Silent", "exit 0\n", false}),
    [](const testing::TestParamInfo<ConvertRow>& row) { return std::string(row.param.name); });

TEST_F(FindTest, DirectoryOverrideMakesAToolMissing)
{
    // An override that lists only an empty folder hides every tool. This includes soffice's /opt
    // locations and magick's fallback to convert.
    const ToolSearchOverride override({root_.folder("empty")});
    // Streaming the tool name names the tool that was found when it should not have been.
    for (const char* tool : {"ffmpeg", "ffprobe", "magick", "qpdf", "pandoc", "soffice", "7zz", "unzip", "zip", "tar"})
        EXPECT_FALSE(LocalToolchain::find(tool).has_value()) << tool;
}

// Runs against the real machine with no override, so the tools must be installed. Each one found
// must sit in one of the fixed folders checked above.
TEST(FindOnThisMachine, InstalledToolsAreFoundInFixedLocations)
{
    for (const char* tool : {"ffmpeg", "ffprobe", "qpdf", "pandoc", "soffice", "7zz", "unzip", "zip", "tar", "bwrap"}) {
        const auto path = LocalToolchain::find(tool);
        ASSERT_TRUE(path.has_value()) << tool << " is not installed (scripts/install-deps)";
        // soffice may come from an /opt/libreoffice<version> folder, so only that prefix is
        // checked.
        const auto folder = path->parent_path().string();
        EXPECT_TRUE(folder == "/usr/local/bin" || folder == "/usr/bin" || folder == "/usr/lib/libreoffice/program" ||
                    folder.starts_with("/opt/libreoffice"))
            << *path;
    }
    // magick may resolve to ImageMagick 7's magick or to ImageMagick 6's convert.
    const auto magick = LocalToolchain::find("magick");
    ASSERT_TRUE(magick.has_value()) << "ImageMagick is not installed (scripts/install-deps)";
    EXPECT_TRUE(magick->filename() == "magick" || magick->filename() == "convert") << *magick;
    // A name that exists nowhere yields an empty optional rather than an exception.
    EXPECT_FALSE(LocalToolchain::find("sorvane-no-such-tool").has_value());
}

// run("magick", ...) with ImageMagick 6: the first argument picks the IM6 program.
struct MagickRow {
    // Row name, which test::RowName uses as the test name's suffix.
    const char* name;
    std::vector<std::string> arguments;
    std::string expected; // what the fake program prints: its name and arguments
};

// ctest shows the row's name instead of its bytes.
void PrintTo(const MagickRow& row, std::ostream* out)
{
    *out << row.name;
}

class MagickMapping : public testing::TestWithParam<MagickRow> {};

// Each ImageMagick 6 program is faked to echo its own name and arguments. The output therefore
// shows which program run chose and what arguments it passed on.
TEST_P(MagickMapping, RunsTheImageMagick6Program)
{
    TempFolder folder;
    const auto bin = folder.folder("bin");
    for (const char* program : {"convert", "identify", "montage", "mogrify"})
        writeTool(bin, program, std::string("echo \"") + program + ":$*\"\n");
    // convert answers the version question as ImageMagick does, or it would not stand in for magick.
    writeTool(bin, "convert",
              "[ \"$1\" = -version ] && echo 'Version: ImageMagick 6 (stand-in)'\necho \"convert:$*\"\n");
    // Only bin is searched, so magick can resolve only to this fake convert.
    const ToolSearchOverride override({bin});
    CancellationToken token;
    const auto log = LocalToolchain::run(
        {.tool = "magick", .arguments = GetParam().arguments, .workingFolder = folder.folder("work"), .timeout = 30},
        token);
    EXPECT_EQ(test::text(log), GetParam().expected + "\n");
}

// "plain" shows that arguments naming no program go to convert unchanged. "version" shows that
// -version reaches convert itself. "convertWord" shows that a leading "convert" is dropped rather
// than passed on. The other rows run the named program with the rest of the arguments.
INSTANTIATE_TEST_SUITE_P(
    Rows, MagickMapping,
    testing::Values(
        MagickRow{"plain", {"in.png[0]", "-resize", "50%", "out.jpg"}, "convert:in.png[0] -resize 50% out.jpg"},
        MagickRow{"version", {"-version"}, "Version: ImageMagick 6 (stand-in)\nconvert:-version"},
        MagickRow{"identify", {"identify", "Relatório.final.png"}, "identify:Relatório.final.png"},
        MagickRow{"montage", {"montage", "a.png", "b.png", "out.png"}, "montage:a.png b.png out.png"},
        MagickRow{"mogrify", {"mogrify", "-strip", "a.png"}, "mogrify:-strip a.png"},
        MagickRow{"convertWord", {"convert", "a.png", "b.gif"}, "convert:a.png b.gif"}),
    test::RowName());

// With magick present, a leading "identify" is passed to magick as an argument. The identify
// program beside it is never run.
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

// convert alone is accepted as magick, but mapping "identify" needs an identify program that is
// absent. run reports that with the same text as a missing magick.
TEST(MagickMapping, MissingImageMagick6ProgramIsAMissingMagick)
{
    TempFolder folder;
    const auto bin = folder.folder("bin");
    writeTool(bin, "convert", "echo '" + imageMagickVersion + "'\n");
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
