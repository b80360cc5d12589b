// The sorvane executable: parse the command line, run what it asks for, and map failures to the
// exit statuses: 2 for a usage error (with a pointer to the help), 1 for any other failure.

#include "core/base/conversion_failure.h"
#include "shell/cli/command_line.h"
#include "shell/cli/exit_status.h"
#include "shell/cli/usage_error.h"

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace sorvane;
    try {
        return runInvocation(parseInvocation({argv + 1, argv + argc}), argc, argv);
    } catch (const UsageError& e) {
        const std::string command = e.command().empty() ? "sorvane" : "sorvane " + e.command();
        std::fprintf(stderr, "%s: %s\nRun '%s --help' for help.\n", command.c_str(), e.what(), command.c_str());
        return exit_status::usage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", failureDescription(e).c_str());
        return exit_status::failed;
    }
}
