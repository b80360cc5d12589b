/*
 * Tests the text generators used to package the command line. roffText escapes plain text for man,
 * and parseHelp splits help output into a usage line and blocks. manPage builds a page from the
 * help texts and an actions table. The bash and zsh completion generators quote descriptions and
 * refuse words the scripts would have to quote.
 */
#include "completions.h"
#include "help_text.h"
#include "man_page.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace sorvane::packaging {
namespace {

struct RoffRow {
    const char* name;
    std::string text;
    std::string roff;
    friend void PrintTo(const RoffRow& row, std::ostream* out) { *out << row.name; }
};

class RoffText : public testing::TestWithParam<RoffRow> {};

TEST_P(RoffText, WritesTheTextSoThatManShowsItAsItStands)
{
    EXPECT_EQ(roffText(GetParam().text), GetParam().roff);
}

// A leading dot or apostrophe would start a roff control line, so \& goes in front of it. A
// backslash becomes \e, and dashes in options or before a number become \-, while a hyphen inside
// a word stays. Non-ASCII characters, invalid bytes and a sequence cut off at the end become
// \[u....] escapes.
const RoffRow roffRows[] = {
    {"leading_dot_is_no_request", ".hidden file", "\\&.hidden file"},
    {"leading_quote_is_no_request", "'quoted'", "\\&'quoted'"},
    {"backslash", "a\\b", "a\\eb"},
    {"option_dashes_are_minus_signs", "--action ID [-0] --", "\\-\\-action ID [\\-0] \\-\\-"},
    {"hyphen_inside_a_word_stays", "built-in Ctrl-C", "built-in Ctrl-C"},
    {"negative_number", "rotations=1:90,3:-90", "rotations=1:90,3:\\-90"},
    {"non_ascii_letters", "Relatório – ≥", "Relat\\[u00F3]rio \\[u2013] \\[u2265]"},
    {"invalid_utf8_byte",
     std::string("a\xff"
                 "b"),
     "a\\[uFFFD]b"},
    {"cut_sequence_at_the_end", std::string("a\xc3"), "a\\[uFFFD]"},
};
INSTANTIATE_TEST_SUITE_P(Rows, RoffText, testing::ValuesIn(roffRows), test::RowName());

// The usage line, a two-line paragraph, an Options heading with two entries (the first wrapped
// onto an indented line), and an Examples heading with two commands.
constexpr std::string_view sampleHelp = R"(Usage: sorvane run --action ID [--option KEY=VALUE]... [-0] [--] PATH...

Runs one action on the files and prints the path
of each result.

Options:
  --action ID          a built-in action or a catalog
                       conversion
  -h, --help           show this help

Examples:
  sorvane run --action pdf_png report.pdf
  sorvane run --action resize photo.jpg
)";

TEST(HelpLayout, TakesTheUsageParagraphsHeadingsEntriesAndExamplesApart)
{
    const HelpText help = parseHelp(sampleHelp);
    EXPECT_EQ(help.usage, "sorvane run --action ID [--option KEY=VALUE]... [-0] [--] PATH...");
    // The seven blocks are the paragraph, the Options heading, the --action and -h entries, the
    // Examples heading and the two examples.
    ASSERT_EQ(help.blocks.size(), 7u);
    EXPECT_EQ(help.blocks[0].kind, HelpBlock::Kind::paragraph);
    EXPECT_EQ(help.blocks[0].text, "Runs one action on the files and prints the path\nof each result.");
    EXPECT_EQ(help.blocks[1].kind, HelpBlock::Kind::heading);
    EXPECT_EQ(help.blocks[1].text, "Options");
    EXPECT_EQ(help.blocks[2].kind, HelpBlock::Kind::entry);
    EXPECT_EQ(help.blocks[2].term, "--action ID");
    // The wrapped description is joined to the entry's first line with a line feed.
    EXPECT_EQ(help.blocks[2].text, "a built-in action or a catalog\nconversion");
    EXPECT_EQ(flagsOf(help.blocks[3]), (std::vector<std::string>{"-h", "--help"}));
    EXPECT_EQ(help.blocks[5].kind, HelpBlock::Kind::example);
    EXPECT_EQ(help.blocks[6].text, "sorvane run --action resize photo.jpg");
    // usageFlags keeps each flag in order without its brackets and leaves out the bare -- and the
    // arguments ID, KEY=VALUE and PATH.
    EXPECT_EQ(usageFlags(help.usage), (std::vector<std::string>{"--action", "--option", "-0"}));
}

TEST(ManPage, HoldsEveryCommandsHelpAndTheActionsTable)
{
    // manPage takes the version, the top-level help, each command's name and help, and the actions
    // table text.
    const std::string page = manPage({"0.1.0",
                                      "Usage: sorvane [COMMAND]\n\nConverts files.\n",
                                      {{"run", std::string(sampleHelp)}},
                                      "Built-in actions:\n  pdf_png  pdf\n      dpi  number 72–600\n"});
    EXPECT_NE(page.find(".TH SORVANE 1 \"\" \"sorvane 0.1.0\""), std::string::npos);
    EXPECT_NE(page.find(".SS \"sorvane run\"\n.PP\n\\fBsorvane run\\fR \\-\\-action ID"), std::string::npos);
    EXPECT_NE(page.find(".TP\n\\fB\\-h, \\-\\-help\\fR\nshow this help\n"), std::string::npos);
    EXPECT_NE(page.find(".nf\nsorvane run \\-\\-action pdf_png report.pdf\n"), std::string::npos);
    // The actions table also goes through roff escaping, so the en dash in 72–600 becomes
    // \[u2013].
    EXPECT_NE(page.find("      dpi  number 72\\[u2013]600\n"), std::string::npos);
    // Every request line is one the man macros know; no text line starts like a request.
    std::size_t start = 0;
    // Lines are split on LF, so a final line without one is not checked.
    for (std::size_t end; (end = page.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = page.substr(start, end - start);
        if (line.starts_with('.')) {
            EXPECT_TRUE(line == ".PP" || line == ".TP" || line == ".nf" || line == ".fi" || line == ".br" ||
                        line == ".nh" || line == ".ad l" || line == ".RE" || line.starts_with(".RS ") ||
                        line.starts_with(".SH ") || line.starts_with(".SS ") || line.starts_with(".TH "))
                << line;
        }
    }
}

TEST(Completions, RefuseAWordTheScriptsWouldHaveToQuote)
{
    CompletionSource source;
    source.commands.push_back({"run", "run one action", {"--action"}, true});
    source.actions.push_back({"pdf_png", "built-in", {"dpi"}});
    // An action's options become a quoted bash array entry, and zsh lists the action with its
    // description.
    EXPECT_NE(bashCompletion(source).find("[pdf_png]='dpi'"), std::string::npos);
    EXPECT_NE(zshCompletion(source).find("'pdf_png:built-in'"), std::string::npos);
    // An id containing a space and $(x) would need quoting, so both generators throw instead of
    // writing it.
    source.actions.push_back({"bad id$(x)", "", {}});
    EXPECT_THROW(bashCompletion(source), std::invalid_argument);
    EXPECT_THROW(zshCompletion(source), std::invalid_argument);
}

TEST(Completions, QuoteDescriptionsForTheShell)
{
    CompletionSource source;
    source.commands.push_back({"select", "hand files to the tray application's palette", {}, true});
    // Inside single quotes the apostrophe is written as '\'' which closes the quote, adds an
    // escaped quote and reopens the quote.
    EXPECT_NE(zshCompletion(source).find("'select:hand files to the tray application'\\''s palette'"),
              std::string::npos);
}

} // namespace
} // namespace sorvane::packaging
