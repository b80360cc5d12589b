// Every tool family takes a file's name literally: a name holding what a tool could read as a
// pattern, an option, a protocol, a list separator or a character set, beside a neighbour that such
// a reading would pick instead, converts the named file and nothing else.
#include "universal_fixtures.h"

#include "support/named_rows.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace sorvane::universal_testing {
namespace {

struct NameRow {
    const char* name;
    std::string file;      // the input's name without its extension
    std::string neighbour; // a name the input's could be taken for
};

void PrintTo(const NameRow& row, std::ostream* out)
{
    *out << row.name;
}

// Makes a file at a plain path: the right content for the input, the wrong one for its neighbour.
using Maker = std::function<void(const fs::path&, bool right)>;

class LiteralNames : public ::testing::TestWithParam<NameRow> {
protected:
    TempFolder folder_;

    // The input under the row's name, with its neighbour beside it.
    fs::path place(const std::string& extension, const Maker& make)
    {
        const fs::path plain = folder_.folder("made");
        make(plain / ("right." + extension), true);
        make(plain / ("wrong." + extension), false);
        const fs::path input = folder_ / (GetParam().file + "." + extension);
        fs::rename(plain / ("right." + extension), input);
        fs::rename(plain / ("wrong." + extension), folder_ / (GetParam().neighbour + "." + extension));
        return input;
    }

    // The job's only result, copied to a plain name for the checking tools.
    fs::path onlyResult(const std::string& capabilityID, const fs::path& input)
    {
        const JobOutcome job = runCapability(capabilityID, {input});
        if (job.failure)
            throw std::runtime_error(capabilityID + " failed: " + *job.failure);
        if (job.outputs.size() != 1)
            throw std::runtime_error(capabilityID + " gave " + std::to_string(job.outputs.size()) + " results");
        const fs::path copy = folder_.folder("checked") / ("result" + job.outputs.front().extension().string());
        fs::copy_file(job.outputs.front(), copy);
        return copy;
    }

    static std::string output(const std::vector<std::string>& argv)
    {
        const auto run = test::runProgram(argv);
        if (run.exit != 0)
            throw std::runtime_error(argv.front() + " failed: " + run.err);
        return run.out;
    }
};

TEST_P(LiteralNames, ImageMagickConvertsTheNamedImage)
{
    const fs::path input =
        place("png", [](const fs::path& path, bool right) { test::makeImage(path, right ? 40 : 20, right ? 30 : 20); });
    const fs::path result = onlyResult("convert.webp", input);
    EXPECT_EQ(output({"identify", "-format", "%wx%h", result.string()}), "40x30");
}

TEST_P(LiteralNames, FfmpegConvertsTheNamedRecording)
{
    const fs::path input = place("wav", [](const fs::path& path, bool right) {
        runTool({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                 right ? "sine=frequency=440:duration=3" : "sine=frequency=440:duration=1", path.string()});
    });
    const fs::path result = onlyResult("convert.mp3", input);
    const double seconds = std::stod(
        output({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", result.string()}));
    EXPECT_NEAR(seconds, 3.0, 0.2);
}

TEST_P(LiteralNames, QpdfCompressesTheNamedPdf)
{
    const fs::path input =
        place("pdf", [](const fs::path& path, bool right) { test::makeNumberedPdf(path, right ? 3 : 1); });
    const fs::path result = onlyResult("tool.compress", input);
    EXPECT_EQ(output({"qpdf", "--show-npages", result.string()}), "3\n");
}

TEST_P(LiteralNames, PandocConvertsTheNamedDocument)
{
    const fs::path input = place("md", [](const fs::path& path, bool right) {
        test::writeFile(path, right ? "The right words.\n" : "The wrong words.\n");
    });
    const std::string html = test::readText(onlyResult("convert.html", input));
    EXPECT_NE(html.find("The right words."), std::string::npos) << html;
    EXPECT_EQ(html.find("wrong"), std::string::npos) << html;
}

TEST_P(LiteralNames, TheOfficeEngineConvertsTheNamedTable)
{
    const fs::path input = place("csv", [](const fs::path& path, bool right) {
        test::writeFile(path, right ? "Fruit,Count\nrightapple,12\n" : "Fruit,Count\nwrongpear,7\n");
    });
    const fs::path result = onlyResult("convert.pdf", input);
    const std::string text = output({"mutool", "draw", "-q", "-F", "txt", "-o", "-", result.string()});
    EXPECT_NE(text.find("rightapple"), std::string::npos) << text;
}

TEST_P(LiteralNames, SevenZipRepacksTheNamedArchive)
{
    const fs::path input = place("zip", [this](const fs::path& path, bool right) {
        const fs::path content = folder_.folder(right ? "right-content" : "wrong-content");
        test::writeFile(content / (right ? "right.txt" : "wrong.txt"), "text");
        runTool({"zip", "-qrj", path.string(), content.string()});
    });
    const fs::path result = onlyResult("convert.tar", input);
    EXPECT_EQ(archiveEntries(result), (std::vector<std::string>{".", "./right.txt"}));
}

// The job's workspace lies in the destination folder, whose name is the user's too: the tools see
// only names relative to the workspace.
TEST(LiteralFolderNames, AFolderNameIsNeverReadAsAPattern)
{
    TempFolder folder;
    const fs::path destination = folder / "out [1] p%03d ?*:\n";
    fs::create_directory(destination);
    fs::create_directory(folder / "out 1 p000 xx:\n");
    const fs::path input = test::makeImage(folder / "photo.png", 40, 30);
    const JobOutcome job = runCapability("convert.webp", {input}, destination);
    ASSERT_EQ(job.failure, std::nullopt);
    ASSERT_EQ(job.outputs.size(), 1u);
    EXPECT_EQ(job.outputs.front().parent_path(), destination);
    const auto size =
        test::runProgram({"identify", "-format", "%wx%h", "-"}, {.input = test::readText(job.outputs.front())});
    EXPECT_EQ(size.out, "40x30");
}

INSTANTIATE_TEST_SUITE_P(
    Names, LiteralNames,
    ::testing::Values(NameRow{"Brackets", "photo [1]", "photo 1"}, NameRow{"QuestionMark", "data?", "data1"},
                      NameRow{"Star", "notes*", "notes-old"}, NameRow{"NumberPattern", "p%03d", "p000"},
                      NameRow{"LeadingDash", "-v", "v"}, NameRow{"Colon", "data:old", "old"},
                      NameRow{"Newline", "two\nlines", "lines"}, NameRow{"NotUtf8", "caf\xe9", "caf\xef\xbf\xbd"}),
    test::RowName());

} // namespace
} // namespace sorvane::universal_testing
