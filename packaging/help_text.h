#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvane::packaging {

// One block of a command's help as the help texts lay them out: a paragraph of prose, a heading
// ("Options:"), an entry ("  --json       one JSON object ...", with its continuation lines) or
// an example line ("  sorvane run --action pdf_png report.pdf").
struct HelpBlock {
    enum class Kind { paragraph, heading, entry, example };
    Kind kind = Kind::paragraph;
    std::string term; // an entry's left column ("--action ID", "open")
    std::string text; // the prose, the heading without its colon, the description or the example
};

// A help text taken apart: the usage line (without "Usage: ") and the blocks after it.
struct HelpText {
    std::string usage;
    std::vector<HelpBlock> blocks;
};

HelpText parseHelp(std::string_view help);

// The words of an entry's term that are flags: "-h, --help" gives -h and --help, "--action ID"
// gives --action.
std::vector<std::string> flagsOf(const HelpBlock& entry);

// The flags a usage line names: "[--option KEY=VALUE]... [-0] [--] PATH..." gives --option and -0.
std::vector<std::string> usageFlags(std::string_view usage);

} // namespace sorvane::packaging
