// The command line as people meet it: one table of named rows, each running the built executable
// in a folder of fresh fixtures, for help, the action list, usage errors, option checking, page
// numbers counted from 1, catalog ids as actions and messages that name the path; then SIGTERM.

#include "support/fixtures.h"
#include "support/temp_folder.h"

#include "core/base/conversion_failure.h"
#include "core/platform/pdf_document.h"
#include "support/named_rows.h"
#include "support/run_program.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <functional>
#include <ostream>

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

// The fixtures every row finds in its working folder.
constexpr const char* pdfName = "Relatório.final.pdf"; // 3 pages: "Page 1" ...
// Starts with a dash, so it would be taken for an option unless it follows --.
constexpr const char* dashPdfName = "-dash.pdf";       // 1 page
constexpr const char* photoName = "photo.png";         // 40 × 30
constexpr const char* notPdfName = "notes.pdf";        // text, not a PDF

// The names every folder starts with; each row's final listing is compared with these plus the
// row's created names.
const std::vector<std::string> fixtureNames{dashPdfName, pdfName, notPdfName, photoName};

// One command-line case: the arguments after the executable, the expected exit status, and checks
// on the output, on the errors and on the folder afterwards. An unset out or err means that stream
// is not compared in full.
struct CliRow {
    const char* name;
    std::vector<std::string> arguments;
    // In the rows below, 0 is success, 1 a file or job failure and 2 a usage error.
    int exit;
    // "{dir}" in the expectations stands for the row's folder.
    std::optional<std::string> out{};   // all of standard output
    std::vector<std::string> outHas{};  // parts of it
    std::optional<std::string> err{};   // all of standard error
    std::vector<std::string> errHas{};  // parts of it
    std::vector<std::string> created{}; // names added to the folder (none when empty)
    // Extra checks that run after the common ones, given the row's folder and its standard output.
    std::function<void(const fs::path& folder, const std::string& out)> check{};

    // Lets googletest print a failing row by its name instead of its bytes.
    friend void PrintTo(const CliRow& row, std::ostream* out) { *out << row.name; }
};

// The two-line usage error, e.g. usage("run", "name at least one file") is "sorvane run: name at
// least one file" followed by "Run 'sorvane run --help' for help."; an empty command leaves just
// "sorvane".
std::string usage(const std::string& command, const std::string& message)
{
    const std::string prefix = command.empty() ? "sorvane" : "sorvane " + command;
    return prefix + ": " + message + "\nRun '" + prefix + " --help' for help.\n";
}

// Each path followed by a NUL, the last one included, as -0 output ends every entry: {"a", "b"}
// gives a, NUL, b, NUL.
std::string nulEnded(std::initializer_list<std::string> paths)
{
    std::string text;
    for (const auto& path : paths)
        text += path + '\0';
    return text;
}

// Text of a page by zero-based index; the fixtures' pages read "Page N" with N counted from 1.
std::string pageText(const fs::path& pdf, int index)
{
    return PdfDocument::open(pdf)->page(index)->text();
}

// Each row becomes its own test instance, named after its name field.
const CliRow cliRows[] = {
    // Help and version.
    {.name = "HelpListsTheCommands",
     .arguments = {"--help"},
     .exit = 0,
     .outHas = {"Usage: sorvane [COMMAND]", "  actions [PATH...] [--json]", "  run --action ID PATH..."}},
    {.name = "RunHelp",
     .arguments = {"run", "--help"},
     .exit = 0,
     .outHas = {"Usage: sorvane run --action ID", "--option KEY=VALUE", "143 cancelled with SIGTERM"}},
    {.name = "HelpCommandShowsACommandsHelp",
     .arguments = {"help", "actions"},
     .exit = 0,
     .outHas = {"Usage: sorvane actions [PATH...] [--json]"}},
    {.name = "Version", .arguments = {"--version"}, .exit = 0, .out = "sorvane 0.1.0\n", .err = ""},

    // Usage errors say what is wrong and where the help is.
    {.name = "UnknownCommand",
     .arguments = {"convert", pdfName},
     .exit = 2,
     .out = "",
     .err = usage("", "unknown command 'convert'")},
    {.name = "RunWithoutAction",
     .arguments = {"run", pdfName},
     .exit = 2,
     .err = usage("run", "choose an action with --action ID ('sorvane actions' lists them)")},
    {.name = "UnknownAction",
     .arguments = {"run", "--action", "pdf_tiff", pdfName},
     .exit = 2,
     .err = usage("run", "unknown action 'pdf_tiff' ('sorvane actions' lists the actions)")},
    {.name = "InspectWithoutPaths",
     .arguments = {"inspect"},
     .exit = 2,
     .err = usage("inspect", "name at least one file")},

    // The action list.
    {.name = "ActionsListEveryAction",
     .arguments = {"actions"},
     .exit = 0,
     .outHas = {"Built-in actions:", "  pdf_png ", "maxDimension   integer 16–16384", "searchablePdf  boolean ",
                "Catalog conversions and tools for audio files", "  convert.mp3 ", "number 0.1–1",
                "Merge PDFs · runs merge_pdf · 2 to 100 files"}},
    {.name = "ActionsForAPdfAsJson",
     .arguments = {"actions", "--json", pdfName},
     .exit = 0,
     .check =
         [](const fs::path&, const std::string& out) {
             // The output must be a single JSON document; parse throws on anything else and the
             // row fails.
             const auto json = nlohmann::json::parse(out);
             std::vector<std::string> ids;
             for (const auto& action : json.at("actions"))
                 ids.push_back(action.at("id"));
             EXPECT_NE(std::find(ids.begin(), ids.end(), "split_pdf"), ids.end());
             EXPECT_NE(std::find(ids.begin(), ids.end(), "convert.docx"), ids.end());
             // resize belongs to images, so it must not be offered for a PDF.
             EXPECT_EQ(std::find(ids.begin(), ids.end(), "resize"), ids.end()); // an image action
             // pdf_png is expected first, and its second option (index 1) is quality, with bounds
             // 0 to 1 and default 0.9.
             const auto& pdfPng = json.at("actions").at(0);
             EXPECT_EQ(pdfPng.at("id"), "pdf_png");
             EXPECT_EQ(pdfPng.at("available"), true);
             EXPECT_EQ(pdfPng.at("options").at(1),
                       (nlohmann::json{{"key", "quality"},
                                       {"kind", "number"},
                                       {"label", "Quality from 0 to 1 (above 1 counts as 1)"},
                                       {"default", 0.9},
                                       {"minimum", 0.0},
                                       {"maximum", 1.0}}));
             // Catalog tools are listed beside the built-in actions; tool.split must say it runs
             // split_pdf and must take a text option.
             const auto split = std::find_if(json.at("actions").begin(), json.at("actions").end(),
                                             [](const auto& action) { return action.at("id") == "tool.split"; });
             // ASSERT stops the check when tool.split is missing, before split is dereferenced.
             ASSERT_NE(split, json.at("actions").end());
             EXPECT_EQ(split->at("runs"), "split_pdf");
             EXPECT_EQ(split->at("options").at(0).at("kind"), "text");
         }},
    {.name = "ActionsNameAFileThatCannotBeUsed",
     .arguments = {"actions", "missing.pdf", photoName},
     .exit = 1,
     .outHas = {"  resize "},
     .errHas = {"missing.pdf: "}},

    // Options are checked against the action's declared fields.
    {.name = "UnknownOptionKey",
     .arguments = {"run", "--action", "resize", "--option", "colour=red", photoName},
     .exit = 2,
     .out = "",
     .err = usage("run", "unknown option colour (resize takes maxDimension, quality)")},
    {.name = "ValueOfTheWrongKind",
     .arguments = {"run", "--action", "resize", "--option", "maxDimension=abc", photoName},
     .exit = 2,
     .err = usage("run", "option maxDimension expects an integer from 16 to 16384, not 'abc'")},
    {.name = "ValueOutOfBounds",
     .arguments = {"run", "--action", "pdf_jpeg", "--option", "quality=50", pdfName},
     .exit = 2,
     .err = usage("run", "option quality expects a number from 0 to 1, not '50'")},
    {.name = "OptionForAnActionWithoutOptions",
     .arguments = {"run", "--action", "images_pdf", "--option", "quality=0.5", photoName},
     .exit = 2,
     .err = usage("run", "unknown option quality (images_pdf takes no options)")},
    {.name = "RangeStaysText",
     .arguments = {"run", "--action", "split_pdf", "--option", "range=3", pdfName},
     .exit = 0,
     .out = "{dir}/Relatório.final-split.pdf\n",
     .created = {"Relatório.final-split.pdf"},
     .check =
         [](const fs::path& folder, const std::string&) {
             // range=3 is passed on as text, not as a number, and selects only the third page.
             EXPECT_EQ(PdfDocument::open(folder / "Relatório.final-split.pdf")->pageCount(), 1);
             EXPECT_EQ(pageText(folder / "Relatório.final-split.pdf", 0), "Page 3\n");
         }},

    // The pages to export and their resolution.
    {.name = "ExportPagesAndResolution",
     .arguments = {"run", "--action", "pdf_png", "--option", "pageRange=3, 1", "--option", "resolution=72", pdfName},
     .exit = 0,
     .out = "{dir}/Relatório.final-page-1.png\n{dir}/Relatório.final-page-3.png\n",
     .created = {"Relatório.final-page-1.png", "Relatório.final-page-3.png"}},
    {.name = "ExportRangeBeyondTheDocument",
     .arguments = {"run", "--action", "pdf_jpeg", "--option", "pageRange=2-5", pdfName},
     .exit = 1,
     .out = "",
     .errHas = {"Use page ranges such as 1-3, 5 within this document."}},
    {.name = "ExportResolutionOutOfBounds",
     .arguments = {"run", "--action", "pdf_png", "--option", "resolution=1200", pdfName},
     .exit = 2,
     .err = usage("run", "option resolution expects an integer from 36 to 600, not '1200'")},

    // Pages as people count them.
    {.name = "PagesCountFromOne",
     .arguments = {"run", "--action", "edit_pdf", "--option", "pages=3,1", "--option", "rotations=1:90", pdfName},
     .exit = 0,
     .out = "{dir}/Relatório.final-edited.pdf\n",
     .created = {"Relatório.final-edited.pdf"},
     .check =
         [](const fs::path& folder, const std::string&) {
             // pages=3,1 reorders the pages and drops page 2; rotations=1:90 names original page
             // 1, which now sits second, so index 1 is rotated and index 0 is not.
             const fs::path edited = folder / "Relatório.final-edited.pdf";
             EXPECT_EQ(PdfDocument::open(edited)->pageCount(), 2);
             EXPECT_EQ(pageText(edited, 0), "Page 3\n");
             EXPECT_EQ(pageText(edited, 1), "Page 1\n");
             EXPECT_EQ(PdfDocument::open(edited)->page(1)->rotation(), 90);
             EXPECT_EQ(PdfDocument::open(edited)->page(0)->rotation(), 0);
         }},
    {.name = "PageZeroIsNotAPage",
     .arguments = {"run", "--action", "edit_pdf", "--option", "pages=0,1", pdfName},
     .exit = 2,
     .err = usage("run", "option pages expects a page list counted from 1, such as 3,1,2 or 1-3, not '0,1'")},

    // Catalog ids as actions.
    {.name = "CatalogPdfToolRunsItsNativeAction",
     .arguments = {"run", "--action", "tool.rotate", pdfName},
     .exit = 0,
     .out = "{dir}/Relatório.final-rotated.pdf\n",
     .created = {"Relatório.final-rotated.pdf"}},
    {.name = "CatalogOptionsAreCheckedToo",
     .arguments = {"run", "--action", "convert.png", "--option", "quality=50", photoName},
     .exit = 2,
     .err = usage("run", "option quality expects a number from 0.1 to 1, not '50'")},
    {.name = "CatalogUnknownOption",
     .arguments = {"run", "--action", "convert.jpg", "--option", "range=1", photoName},
     .exit = 2,
     .err = usage("run", "unknown option range (convert.jpg takes quality)")},
    {.name = "IdThatIsNotInTheCatalog",
     .arguments = {"run", "--action", "convert.exe", photoName},
     .exit = 2,
     .err = usage("run", "unknown action 'convert.exe' ('sorvane actions' lists the actions)")},

    // Messages name the path.
    {.name = "MissingDestination",
     .arguments = {"run", "--action", "resize", "--destination", "out", photoName},
     .exit = 1,
     .out = "",
     .err = "The output folder out does not exist.\n"},
    {.name = "DestinationThatIsAFile",
     .arguments = {"run", "--action", "resize", "--destination", pdfName, photoName},
     .exit = 1,
     .err = "The output folder Relatório.final.pdf is a file, not a folder.\n"},
    {.name = "MissingInput",
     .arguments = {"run", "--action", "resize", photoName, "missing.png"},
     .exit = 1,
     .err = "The file missing.png does not exist.\n"},
    {.name = "InputThatCannotBeUsed",
     .arguments = {"run", "--action", "rotate_pdf", pdfName, notPdfName},
     .exit = 1,
     .errHas = {"notes.pdf: "}},
    {.name = "OffersOnAMissingFileFails",
     .arguments = {"offers", "missing.pdf"},
     .exit = 1,
     .outHas = {"\"message\":\"1 file(s) unavailable."}},

    // Paths that look like options, and NUL-separated output.
    {.name = "DoubleDashEndsTheOptions",
     .arguments = {"run", "--action", "rotate_pdf", "--", dashPdfName},
     .exit = 0,
     .out = "{dir}/-dash-rotated.pdf\n",
     .created = {"-dash-rotated.pdf"}},
    {.name = "NulSeparatedPaths",
     .arguments = {"run", "-0", "--action", "pdf_png", pdfName},
     .exit = 0,
     .out = nulEnded(
         {"{dir}/Relatório.final-page-1.png", "{dir}/Relatório.final-page-2.png", "{dir}/Relatório.final-page-3.png"}),
     .created = {"Relatório.final-page-1.png", "Relatório.final-page-2.png", "Relatório.final-page-3.png"}},
};

std::string withFolder(std::string text, const fs::path& folder)
{
    // Replaces every {dir}, whose length is 5, with the folder's path.
    for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at))
        text.replace(at, 5, folder.string());
    return text;
}

// The program's own home and state folders, so that no row writes into the user's.
ProgramOptions inFolder(const fs::path& folder, const fs::path& home)
{
    // HOME and the XDG folders point into a scratch home, and LC_ALL fixes the locale to C.UTF-8
    // whatever the caller's is.
    return {.env = {{"HOME", home.string()},
                    {"XDG_STATE_HOME", (home / "state").string()},
                    {"XDG_CONFIG_HOME", (home / "config").string()},
                    {"LC_ALL", "C.UTF-8"}},
            .folder = folder};
}

class CommandLineTable : public testing::TestWithParam<CliRow> {};

TEST_P(CommandLineTable, RunsAsPeopleExpect)
{
    // Every row gets fresh fixtures, so files one row creates never reach another.
    const CliRow& row = GetParam();
    TempFolder folder;
    TempFolder home;
    makeNumberedPdf(folder / pdfName, 3);
    makeNumberedPdf(folder / dashPdfName, 1);
    makeImage(folder / photoName, 40, 30);
    writeFile(folder / notPdfName, "Shopping list, not a PDF.\n");

    // argv[0] is the built executable's path from SORVANE_EXECUTABLE, followed by the row's
    // arguments.
    std::vector<std::string> argv{SORVANE_EXECUTABLE};
    argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
    const ProgramResult result = runProgram(argv, inFolder(folder.path(), home.path()));

    // Standard error is printed whenever the exit status differs, to show why.
    EXPECT_EQ(result.exit, row.exit) << result.err;
    if (row.out) {
        EXPECT_EQ(result.out, withFolder(*row.out, folder.path()));
    }
    for (const auto& part : row.outHas)
        EXPECT_NE(result.out.find(withFolder(part, folder.path())), std::string::npos) << part << "\n" << result.out;
    if (row.err) {
        EXPECT_EQ(result.err, withFolder(*row.err, folder.path()));
    }
    for (const auto& part : row.errHas)
        EXPECT_NE(result.err.find(withFolder(part, folder.path())), std::string::npos) << part << "\n" << result.err;
    // The folder must hold exactly the fixtures plus the row's created names: nothing stray and,
    // after a failure, no partial output. The expected list is sorted before the comparison.
    std::vector<std::string> expected = fixtureNames;
    expected.insert(expected.end(), row.created.begin(), row.created.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderNames(folder.path()), expected);
    // check runs last, after all the common expectations.
    if (row.check)
        row.check(folder.path(), result.out);
}

INSTANTIATE_TEST_SUITE_P(Rows, CommandLineTable, testing::ValuesIn(cliRows), RowName());

// SIGTERM cancels like Ctrl-C: the job cleans up, then sorvane exits with 128 + 15.
TEST(CommandLineSignals, SigtermCancelsAndCleansUp)
{
    TempFolder folder;
    // 400 pages keep the export running long enough to be interrupted part way.
    const fs::path input = makeNumberedPdf(folder / "long.pdf", 400);
    bool signalled = false;
    const ProgramResult result = runProgram({SORVANE_EXECUTABLE, "run", "--action", "pdf_png", input.string()},
                                            {.onErr = [&](pid_t pid, const std::string& err) {
                                                // Once standard error shows the progress 3/400, the
                                                // child gets SIGTERM; signalled makes sure it is
                                                // sent only once as more output arrives.
                                                if (!signalled && err.find("3/400\n") != std::string::npos) {
                                                    ::kill(pid, SIGTERM);
                                                    signalled = true;
                                                }
                                            }});
    // Without the signal the remaining checks would mean nothing, so the test stops here.
    ASSERT_TRUE(signalled) << result.err;
    EXPECT_EQ(result.exit, 143);
    // A cancelled run prints no output paths.
    EXPECT_TRUE(result.out.empty());
    EXPECT_NE(result.err.find(std::string(ConversionFailure::cancelledText) + "\n"), std::string::npos);
    // The job never reached its last page.
    EXPECT_EQ(result.err.find("400/400"), std::string::npos);
    // The pages written before the cancel are removed, and only the input remains.
    EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"long.pdf"});
}

} // namespace
} // namespace sorvane::test
