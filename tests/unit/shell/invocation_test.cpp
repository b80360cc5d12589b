// Parsing the command line: every subcommand's arguments, help, version, and the usage errors,
// without running anything.

#include "shell/cli/invocation.h"
#include "shell/cli/usage_error.h"

#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <ostream>

namespace sorvane {
namespace {

// One expected parse result. Every field defaults to what no arguments give, so a row sets only
// what differs.
struct ParseRow {
    const char* name;
    std::vector<std::string> arguments;
    // tray is the command when none is named.
    Command command = Command::tray;
    bool help = false;
    std::vector<std::string> paths{};
    std::string action{};
    // The parsed key and value pairs are joined back into this form before comparing.
    std::vector<std::string> options{}; // KEY=VALUE as given
    // Left empty when no --destination is given.
    std::optional<std::string> destination{};
    bool nulSeparated = false;
    bool json = false;
    bool remove = false;

    // Lets GoogleTest print the row's name instead of its bytes when a case fails.
    friend void PrintTo(const ParseRow& row, std::ostream* out) { *out << row.name; }
};

// Help wins wherever it appears: "help run" and "run ... --help --bad" both set help for run, and
// the unknown "--bad" after it raises no error. After "--" every word is a path, even "-0" and
// "--help". Long options take their value either from the next word or after "=".
const ParseRow parseRows[] = {
    {.name = "NoArgumentsStartTheTray", .arguments = {}},
    {.name = "HelpFlag", .arguments = {"--help"}, .help = true},
    {.name = "ShortHelpFlag", .arguments = {"-h"}, .help = true},
    {.name = "HelpOfACommand", .arguments = {"help", "run"}, .command = Command::run, .help = true},
    {.name = "HelpAnywhereInACommand",
     .arguments = {"run", "--action", "nothing", "--help", "--bad"},
     .command = Command::run,
     .help = true},
    {.name = "ActionsHelp", .arguments = {"actions", "-h"}, .command = Command::actions, .help = true},
    {.name = "Version", .arguments = {"--version"}, .command = Command::version},
    {.name = "OpenAndQuit", .arguments = {"quit"}, .command = Command::quit},
    {.name = "IntegrateRemove", .arguments = {"integrate", "--remove"}, .command = Command::integrate, .remove = true},
    {.name = "SelectPaths",
     .arguments = {"select", "a.pdf", "Relatório.final.pdf"},
     .command = Command::select,
     .paths = {"a.pdf", "Relatório.final.pdf"}},
    {.name = "InspectAfterDoubleDash",
     .arguments = {"inspect", "--", "-dash.pdf"},
     .command = Command::inspect,
     .paths = {"-dash.pdf"}},
    {.name = "ActionsForAll", .arguments = {"actions"}, .command = Command::actions},
    {.name = "ActionsJsonForFiles",
     .arguments = {"actions", "a.tar.gz", "--json"},
     .command = Command::actions,
     .paths = {"a.tar.gz"},
     .json = true},
    {.name = "RunWithEveryOption",
     .arguments = {"run", "--action", "resize", "--option", "maxDimension=800", "--option", "quality=0.5",
                   "--destination", "out", "-0", "photo.jpg", "b.png"},
     .command = Command::run,
     .paths = {"photo.jpg", "b.png"},
     .action = "resize",
     .options = {"maxDimension=800", "quality=0.5"},
     .destination = "out",
     .nulSeparated = true},
    {.name = "RunWithEqualsForms",
     .arguments = {"run", "--action=split_pdf", "--option=range=1-3,5", "--destination=out", "a.pdf"},
     .command = Command::run,
     .paths = {"a.pdf"},
     .action = "split_pdf",
     .options = {"range=1-3,5"},
     .destination = "out"},
    {.name = "RunDoubleDashEndsTheOptions",
     .arguments = {"run", "--action", "pdf_png", "--", "-0", "--help", "--option"},
     .command = Command::run,
     .paths = {"-0", "--help", "--option"},
     .action = "pdf_png"},
    {.name = "RunValueMayHoldEquals",
     .arguments = {"run", "--action", "tool.annotate", "--option", "text=a=b", "a.png"},
     .command = Command::run,
     .paths = {"a.png"},
     .action = "tool.annotate",
     .options = {"text=a=b"}},
};

class ParseTable : public testing::TestWithParam<ParseRow> {};

TEST_P(ParseTable, ReadsTheArguments)
{
    const ParseRow& row = GetParam();
    const Invocation invocation = parseInvocation(row.arguments);
    EXPECT_EQ(invocation.command, row.command);
    EXPECT_EQ(invocation.help, row.help);
    EXPECT_EQ(invocation.paths, row.paths);
    EXPECT_EQ(invocation.json, row.json);
    EXPECT_EQ(invocation.remove, row.remove);
    EXPECT_EQ(invocation.run.action, row.action);
    // Each option is rebuilt as key=value. RunValueMayHoldEquals shows the split is made at the
    // first '=', which leaves "a=b" as the value of text.
    std::vector<std::string> options;
    for (const auto& option : invocation.run.options)
        options.push_back(option.key + "=" + option.value);
    EXPECT_EQ(options, row.options);
    EXPECT_EQ(invocation.run.destination, row.destination);
    EXPECT_EQ(invocation.run.nulSeparated, row.nulSeparated);
}

// RowName names each instance after its row.
INSTANTIATE_TEST_SUITE_P(Rows, ParseTable, testing::ValuesIn(parseRows), test::RowName());

struct UsageRow {
    const char* name;
    std::vector<std::string> arguments;
    std::string message;
    // It is empty for top-level errors, which point at the general help rather than a
    // subcommand's.
    std::string command; // whose help the error points at

    friend void PrintTo(const UsageRow& row, std::ostream* out) { *out << row.name; }
};

// Each argument list must throw UsageError with exactly this message. The empty path is refused
// even after "--", and --action may be given only once.
const UsageRow usageRows[] = {
    {"UnknownCommand", {"frobnicate"}, "unknown command 'frobnicate'", ""},
    {"UnknownTopLevelOption", {"--verbose"}, "unknown option '--verbose'", ""},
    {"HelpOfAnUnknownCommand", {"help", "frobnicate"}, "unknown command 'frobnicate'", ""},
    {"InspectWithoutPaths", {"inspect"}, "name at least one file", "inspect"},
    {"SelectAnEmptyPath", {"select", "a.pdf", ""}, "the empty path '' names no file", "select"},
    {"InspectAnEmptyPathAfterDashes", {"inspect", "--", ""}, "the empty path '' names no file", "inspect"},
    {"OffersWithAnOption", {"offers", "--json", "a.pdf"}, "unknown option '--json'", "offers"},
    {"QuitTakesNoPaths", {"quit", "now"}, "unexpected argument 'now'", "quit"},
    {"IntegrateUnknownFlag", {"integrate", "--force"}, "unknown option '--force'", "integrate"},
    {"RunWithoutAction", {"run", "a.pdf"}, "choose an action with --action ID ('sorvane actions' lists them)", "run"},
    {"RunWithoutPaths", {"run", "--action", "pdf_png"}, "name at least one file", "run"},
    {"RunActionWithoutValue", {"run", "a.pdf", "--action"}, "--action needs a value", "run"},
    {"RunActionTwice", {"run", "--action", "pdf_png", "--action", "ocr", "a.pdf"}, "--action is given twice", "run"},
    {"RunOptionWithoutEquals",
     {"run", "--action", "resize", "--option", "quality", "a.png"},
     "--option takes KEY=VALUE, such as quality=0.8, not 'quality'",
     "run"},
    {"RunOptionWithoutKey",
     {"run", "--action", "resize", "--option", "=1", "a.png"},
     "--option takes KEY=VALUE, such as quality=0.8, not '=1'",
     "run"},
    {"RunOptionTwice",
     {"run", "--action", "resize", "--option", "quality=0.5", "--option", "quality=0.6", "a.png"},
     "the option quality is given twice",
     "run"},
    {"RunUnknownOption",
     {"run", "--action", "resize", "--quality", "0.5", "a.png"},
     "unknown option '--quality'",
     "run"},
};

class UsageTable : public testing::TestWithParam<UsageRow> {};

TEST_P(UsageTable, NamesWhatIsWrong)
{
    const UsageRow& row = GetParam();
    try {
        parseInvocation(row.arguments);
        // Reached only when parsing returns normally. An exception of any other type escapes the
        // catch and fails the test as an error.
        FAIL() << "no usage error";
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()), row.message);
        // command() is the subcommand whose help the error points at.
        EXPECT_EQ(e.command(), row.command);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, UsageTable, testing::ValuesIn(usageRows), test::RowName());

} // namespace
} // namespace sorvane
