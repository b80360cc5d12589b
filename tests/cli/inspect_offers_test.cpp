// `sorvane inspect` and `sorvane offers`: the built executable's JSON lines for real files.

#include "support/fixtures.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Exit status and standard output of one run; status stays -1 until a run fills it.
struct CommandRun {
    int status = -1;
    std::vector<ordered_json> lines; // each line of standard output, parsed
};

// Runs the built executable with the arguments from the folder and parses its output.
CommandRun runSorvane(const fs::path& folder, const std::vector<std::string>& arguments)
{
    // clearEnv drops the caller's environment, so only the three variables below reach the program
    // and a display set outside cannot leak in.
    std::vector<std::string> argv{SORVANE_EXECUTABLE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // No display: the subcommands must not need one.
    const ProgramResult result =
        runProgram(argv, {.env = {{"LC_ALL", "C.UTF-8"}, {"HOME", folder.string()}, {"PATH", "/usr/bin:/bin"}},
                          .clearEnv = true,
                          .folder = folder});
    CommandRun run;
    run.status = result.exit;
    std::istringstream stream(result.out);
    // Every output line must be JSON; a line that is not makes parse throw and the test fail.
    for (std::string line; std::getline(stream, line);)
        run.lines.push_back(ordered_json::parse(line));
    return run;
}

// Keys in the order the program wrote them, since ordered_json keeps insertion order; the tests
// compare these lists to pin the field order.
std::vector<std::string> keys(const ordered_json& object)
{
    std::vector<std::string> result;
    for (const auto& item : object.items())
        result.push_back(item.key());
    return result;
}

TEST(CommandLine, InspectPrintsOneLinePerPath)
{
    TempFolder folder;
    makeNumberedPdf(folder / "Relatório.final.pdf", 2);
    makeImage(folder / "a.tar.png", 30, 20, 1, 0);
    fs::create_directory(folder / "Photos");
    const CommandRun run =
        runSorvane(folder.path(), {"inspect", "Relatório.final.pdf", "Photos", (folder / "a.tar.png").string()});
    // Status 1 because the folder Photos cannot be inspected; the two files still get their lines,
    // in argument order.
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 3u);
    // A usable file's line has these four keys in this order and reports the absolute path,
    // although it was named relative to the working folder.
    EXPECT_EQ(keys(run.lines[0]), (std::vector<std::string>{"path", "name", "kind", "detail"}));
    EXPECT_EQ(run.lines[0].at("path"), (folder / "Relatório.final.pdf").string());
    EXPECT_EQ(run.lines[0].at("name"), "Relatório.final.pdf");
    EXPECT_EQ(run.lines[0].at("kind"), "pdf");
    EXPECT_EQ(run.lines[0].at("detail"), "2 pages · PDF");
    // A path that cannot be used keeps the argument as typed and carries only path and error.
    EXPECT_EQ(run.lines[1],
              (ordered_json{{"path", "Photos"}, {"error", "Folders and unavailable files are not supported."}}));
    EXPECT_EQ(keys(run.lines[1]), (std::vector<std::string>{"path", "error"}));
    EXPECT_EQ(run.lines[2].at("detail"), "30 × 20 · PNG");

    // With only the image named, the status is 0, and a.tar.png counts as an image despite its
    // inner .tar.
    const CommandRun good = runSorvane(folder.path(), {"inspect", "a.tar.png"});
    EXPECT_EQ(good.status, 0);
    ASSERT_EQ(good.lines.size(), 1u);
    EXPECT_EQ(good.lines[0].at("kind"), "image");
}

TEST(CommandLine, OffersCarryTheResolvedSelection)
{
    TempFolder folder;
    makeNumberedPdf(folder / "a.pdf", 1);
    makeNumberedPdf(folder / "b.pdf", 3);
    writeFile(folder / "notes.xyz", "hello");
    const CommandRun run = runSorvane(folder.path(), {"offers", "a.pdf", "notes.xyz", "b.pdf", "missing.pdf"});
    EXPECT_EQ(run.status, 1); // as inspect: a path could not be used
    // All the paths together give a single offer line, not one line per path.
    ASSERT_EQ(run.lines.size(), 1u);
    const ordered_json& offer = run.lines[0];
    EXPECT_EQ(keys(offer), (std::vector<std::string>{"files", "message", "formats", "tools"}));
    // Only a.pdf and b.pdf remain, in argument order, so index 1 is the 3-page b.pdf.
    ASSERT_EQ(offer.at("files").size(), 2u);
    EXPECT_EQ(offer.at("files").at(1).at("detail"), "3 pages · PDF");
    // The count covers both notes.xyz and missing.pdf, but only the reason for notes.xyz is
    // spelled out.
    EXPECT_EQ(offer.at("message"), "2 file(s) unavailable. notes.xyz: This file type is not supported. Choose a "
                                   "document, image, media file, subtitle or archive.");
    ASSERT_EQ(offer.at("formats").size(), 8u);
    const ordered_json& docx = offer.at("formats").at(0);
    EXPECT_EQ(keys(docx), (std::vector<std::string>{"id", "title", "extension", "summary", "available", "requirement",
                                                    "warning", "combined", "nativeAction", "fields"}));
    EXPECT_EQ(docx.at("id"), "convert.docx");
    EXPECT_EQ(docx.at("summary"), "Pdf → DOCX · offline");
    EXPECT_EQ(docx.at("fields").at(0),
              (ordered_json{{"key", "ocr"}, {"label", "OCR scanned pages"}, {"default", true}, {"type", "bool"}}));
    // Two PDFs are offered one tool, merge, which runs the native merge_pdf action.
    ASSERT_EQ(offer.at("tools").size(), 1u);
    EXPECT_EQ(offer.at("tools").at(0).at("id"), "tool.merge");
    EXPECT_EQ(offer.at("tools").at(0).at("nativeAction"), "merge_pdf");
    EXPECT_EQ(offer.at("tools").at(0).at("available"), true);
}

TEST(CommandLine, OffersWithQualityFieldKeepTheDoubleDefault)
{
    TempFolder folder;
    makeImage(folder / "a.png", 4, 4, 1, 0);
    const CommandRun run = runSorvane(folder.path(), {"offers", "a.png"});
    ASSERT_EQ(run.lines.size(), 1u);
    const ordered_json& quality = run.lines[0].at("formats").at(0).at("fields").at(0);
    // 0.9 must stay a floating-point number in the JSON, and tool.edit's first default must stay
    // an integer, so each number keeps its kind through the output.
    EXPECT_TRUE(quality.at("default").is_number_float());
    EXPECT_DOUBLE_EQ(quality.at("default").get<double>(), 0.9);
    // The message is empty when every file is usable.
    EXPECT_EQ(run.lines[0].at("message"), "");
    const ordered_json& edit = run.lines[0].at("tools").at(2);
    EXPECT_EQ(edit.at("id"), "tool.edit");
    EXPECT_TRUE(edit.at("fields").at(0).at("default").is_number_integer());
}

TEST(CommandLine, OffersRefuseMoreThanOneHundredFiles)
{
    TempFolder folder;
    std::vector<std::string> arguments{"offers"};
    // 101 names, one over the limit; the files do not exist, yet the refusal comes first, with an
    // empty files list and no formats or tools.
    for (int i = 0; i < 101; ++i)
        arguments.push_back("f" + std::to_string(i) + ".txt");
    const CommandRun run = runSorvane(folder.path(), arguments);
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0], (ordered_json{{"files", ordered_json::array()}, {"message", "Select at most 100 files."}}));
}

TEST(CommandLine, SubcommandsWithoutPathsAreUsageErrors)
{
    TempFolder folder;
    // Both subcommands need at least one path, and naming none gives the usage status 2.
    EXPECT_EQ(runSorvane(folder.path(), {"inspect"}).status, 2);
    EXPECT_EQ(runSorvane(folder.path(), {"offers"}).status, 2);
}

} // namespace
} // namespace sorvane::test
