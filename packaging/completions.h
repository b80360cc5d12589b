#pragma once

#include <string>
#include <vector>

namespace sorvane::packaging {

struct CompletedCommand {
    std::string name;               // "run"
    std::string description;        // the general help's line for it
    std::vector<std::string> flags; // what the command's help names, with -h and --help
    bool takesPaths = false;        // its usage ends in PATH...
};

struct CompletedAction {
    std::string id;                // "pdf_png", "convert.mp3"
    std::string description;       // its title, or what a built-in action takes
    std::vector<std::string> keys; // the option keys, of every kind of file it takes
};

// What the shells complete, read from the executable's help and its table of actions.
struct CompletionSource {
    std::vector<std::string> globalFlags; // --help, --version
    std::vector<CompletedCommand> commands;
    std::vector<CompletedAction> actions;
};

// The completion for bash (a file for bash-completion's completions folder, or to source) and
// for zsh (the function file _sorvane). Throws std::invalid_argument when a command, flag, id or
// key holds a character the scripts would have to quote.
std::string bashCompletion(const CompletionSource& source);
std::string zshCompletion(const CompletionSource& source);

} // namespace sorvane::packaging
