#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// The subcommands of the executable; `tray` is the executable without one.
enum class Command { tray, open, select, quit, integrate, inspect, offers, actions, run, version };

// One `--option KEY=VALUE` of `sorvane run`, as written; the action's declared fields decide
// what the value means (option_values.h).
struct OptionArgument {
    std::string key;
    std::string value;
};

// What `sorvane run` was asked to do, before the files are looked at.
struct RunArguments {
    std::string action;
    std::vector<OptionArgument> options;
    std::optional<std::string> destination;
    bool nulSeparated = false; // -0: print the placed paths each followed by NUL
};

// A parsed command line: the subcommand and its arguments. Nothing here has touched a file.
struct Invocation {
    Command command = Command::tray;
    bool help = false; // print the command's help instead of running it
    std::vector<std::string> paths;
    bool remove = false; // integrate --remove
    bool json = false;   // actions --json
    RunArguments run;
};

// Reads the arguments after the program name. Throws UsageError naming what is wrong.
Invocation parseInvocation(const std::vector<std::string>& arguments);

// The name people type for a command ("run"; "" for the tray application).
const char* commandName(Command command);

} // namespace sorvane
