/*
 * Picks the subcommand from argv and hands off to its runner, returning that runner's exit code.
 * The checks run in order: help, inspect and offers, run, no arguments for the tray, then open,
 * quit, integrate and select. A subcommand with the wrong number of arguments is not run. Like an
 * unknown word, it falls through to the usage text on stderr and exit code 2.
 */
#include "shell/command_line.h"

#include "shell/inspect_command.h"
#include "shell/instance_commands.h"
#include "shell/integrate_command.h"
#include "shell/run_command.h"
#include "shell/tray_application.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace sorvane {

namespace {

constexpr const char* usage =
    "usage: sorvane [open | select PATH... | quit | integrate [--remove] | inspect PATH... |\n"
    "               offers PATH... | run --action ID [--option KEY=VALUE]... [--destination DIR] PATH...]\n";

} // namespace

int runCommandLine(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    // inspect and offers need at least one path, so a bare "sorvane inspect" prints usage.
    if (argc >= 3 && (std::strcmp(argv[1], "inspect") == 0 || std::strcmp(argv[1], "offers") == 0)) {
        const std::vector<std::string> paths(argv + 2, argv + argc);
        return std::strcmp(argv[1], "inspect") == 0 ? runInspectCommand(paths) : runOffersCommand(paths);
    }
    // Everything after "run" is passed on unchecked, and that runner checks its own arguments.
    if (argc >= 2 && std::strcmp(argv[1], "run") == 0)
        return runRunCommand(std::vector<std::string>(argv + 2, argv + argc));
    if (argc == 1)
        return runTrayApplication(argc, argv);
    std::string command = argv[1];
    if ((command == "open" || command == "quit") && argc == 2)
        return runInstanceCommand(command, {}, argc, argv);
    if (command == "integrate" && (argc == 2 || (argc == 3 && std::strcmp(argv[2], "--remove") == 0)))
        return runIntegrateCommand(argc == 3);
    if (command == "select" && argc >= 3)
        return runInstanceCommand(command, std::vector<std::string>(argv + 2, argv + argc), argc, argv);
    std::fputs(usage, stderr);
    return 2;
}

} // namespace sorvane
