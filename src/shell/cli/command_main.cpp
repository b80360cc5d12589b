/*
 * Wraps an executable's main around a runner: the arguments after the program name are parsed and
 * run, and exceptions become messages on stderr with an exit status.
 */
#include "shell/cli/command_main.h"

#include "core/base/conversion_failure.h"
#include "shell/cli/exit_status.h"
#include "shell/cli/usage_error.h"

#include <cstdio>

namespace sorvane {

int commandLineMain(int argc, char** argv, InvocationRunner run)
{
    try {
        return run(parseInvocation({argv + 1, argv + argc}), argc, argv);
    } catch (const UsageError& e) {
        // With command "run" both the prefix and the hint read 'sorvane run', so the hint points
        // at that command's help; an empty command points at the top-level help.
        const std::string command = e.command().empty() ? "sorvane" : "sorvane " + e.command();
        std::fprintf(stderr, "%s: %s\nRun '%s --help' for help.\n", command.c_str(), e.what(), command.c_str());
        return exit_status::usage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", failureDescription(e).c_str());
        return exit_status::failed;
    }
}

} // namespace sorvane
