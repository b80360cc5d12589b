#pragma once

#include "help_text.h"

#include <string>
#include <string_view>
#include <vector>

namespace sorvane::packaging {

// A line of text in roff: backslashes and a leading dot or quote made literal, a dash that starts
// a word (an option, a minus) written as a minus sign, every other character beyond ASCII as its
// \[uXXXX] escape, so that the page reads the same in every locale.
std::string roffText(std::string_view text);

struct CommandHelp {
    std::string name; // "run"
    std::string help; // what `sorvane run --help` prints
};

// What the manual page is made of: the executable's help, each command's help and the table
// `sorvane actions` prints, all as the executable has them.
struct ManPageSource {
    std::string version; // "0.1.0"
    std::string generalHelp;
    std::vector<CommandHelp> commands;
    std::string actionsTable;
};

// The page sorvane(1) in the man macros.
std::string manPage(const ManPageSource& source);

} // namespace sorvane::packaging
