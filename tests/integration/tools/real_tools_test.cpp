// Every local tool the engines call that exists on Linux runs through LocalToolchain::run, confined by
// the real bwrap, with a trivial invocation. A tool that is not installed fails the row.

#include <gtest/gtest.h>

#include <ostream>

#include "core/base/cancellation_token.h"
#include "core/tools/local_toolchain.h"
#include "support/named_rows.h"
#include "tool_test_support.h"

namespace sorvane {
namespace {

struct ToolRow {
    const char* name;
    std::string tool;
    std::vector<std::string> arguments;
    std::string expected;           // a text the tool's output holds
    bool homeInRoot = false;        // the tool wants a writable HOME
    const char* produces = nullptr; // a file the run writes into the working folder
};

// ctest shows the row's name instead of its bytes.
void PrintTo(const ToolRow& row, std::ostream* out)
{
    *out << row.name;
}

class RealTool : public testing::TestWithParam<ToolRow> {};

TEST_P(RealTool, RunsConfined)
{
    const auto& row = GetParam();
    ASSERT_TRUE(LocalToolchain::find(row.tool).has_value())
        << row.tool << " is not installed; scripts/install-deps installs it";
    test::TempFolder folder;
    const auto work = folder.folder("Relatório.final");
    // A one-pixel red image for the identify row.
    test::writeFile(work / "tiny.ppm", "P3\n1 1\n255\n255 0 0\n");
    std::map<std::string, std::string> environment;
    if (row.homeInRoot)
        environment["HOME"] = work.string();
    CancellationToken token;
    std::string log;
    try {
        log = test::text(LocalToolchain::run({.tool = row.tool,
                                              .arguments = row.arguments,
                                              .workingFolder = work,
                                              .timeout = 120,
                                              .environment = environment},
                                             token));
    } catch (const std::exception& error) {
        FAIL() << row.tool << ": " << error.what();
    }
    EXPECT_NE(log.find(row.expected), std::string::npos) << row.tool << " printed:\n" << log.substr(0, 2000);
    if (row.produces != nullptr) {
        std::error_code error;
        EXPECT_GT(std::filesystem::file_size(work / row.produces, error), 0u) << row.produces << "\n" << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RealTool,
    testing::Values(
        ToolRow{"ffmpeg", "ffmpeg", {"-hide_banner", "-version"}, "ffmpeg version"},
        ToolRow{"ffprobe", "ffprobe", {"-version"}, "ffprobe version"},
        ToolRow{"magickVersion", "magick", {"-version"}, "ImageMagick"},
        ToolRow{"magickIdentify", "magick", {"identify", "tiny.ppm"}, "tiny.ppm PPM 1x1"},
        ToolRow{"qpdf", "qpdf", {"--version"}, "qpdf version"}, ToolRow{"pandoc", "pandoc", {"--version"}, "pandoc"},
        ToolRow{"soffice", "soffice", {"--headless", "--version"}, "LibreOffice", true},
        ToolRow{"sevenZip", "7zz", {"i"}, "7-Zip"}, ToolRow{"unzip", "unzip", {"-v"}, "UnZip"},
        ToolRow{"zip", "zip", {"-v"}, "Zip"}, ToolRow{"tar", "tar", {"--version"}, "tar"},
        // Beyond the version: real work confined (the socket filter and read-only view
        // must not get in the way).
        ToolRow{"ffmpegEncode",
                "ffmpeg",
                {"-hide_banner", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=0.5", "-pix_fmt", "yuv420p",
                 "-y", "clip.mp4"},
                "Output #0",
                false,
                "clip.mp4"},
        ToolRow{"magickConvert", "magick", {"tiny.ppm[0]", "-resize", "200%", "tiny.png"}, "", false, "tiny.png"},
        ToolRow{"tarCreate", "tar", {"-czf", "out.tar.gz", "tiny.ppm"}, "", false, "out.tar.gz"}),
    test::RowName());

// The office engine needs more than --version: its launcher's pipe, a user profile and a
// temporary folder, all inside the sandbox.
TEST(RealOfficeEngine, ConvertsTextToPdfConfined)
{
    ASSERT_TRUE(LocalToolchain::find("soffice").has_value()) << "soffice is not installed";
    test::TempFolder folder;
    const auto work = folder.folder("office");
    test::writeFile(work / "note.txt", "Hello from the sandbox.\n");
    CancellationToken token;
    const auto profile = "-env:UserInstallation=file://" + (work / "profile").string();
    const auto log =
        test::text(LocalToolchain::run({.tool = "soffice",
                                        .arguments = {profile, "--headless", "--norestore", "--convert-to", "pdf",
                                                      "--outdir", (work / "out").string(), "note.txt"},
                                        .workingFolder = work,
                                        .timeout = 240,
                                        .environment = {{"HOME", work.string()}}},
                                       token));
    ASSERT_TRUE(std::filesystem::exists(work / "out/note.pdf")) << log;
    EXPECT_TRUE(test::readText(work / "out/note.pdf").starts_with("%PDF-")) << log;
}

} // namespace
} // namespace sorvane
