/*
 * Carries out a parsed invocation. Help text is printed first. Desktop commands exec the tray
 * executable with the untouched argv. The other subcommands go to their runner functions, and
 * their status is returned. Flushing stdout before exec matters because the process image is
 * replaced, buffers included.
 */
#include "shell/cli/command_line.h"

#include "shell/cli/actions_command.h"
#include "shell/cli/command_help.h"
#include "shell/cli/executables.h"
#include "shell/cli/exit_status.h"
#include "shell/cli/inspect_command.h"
#include "shell/cli/run_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace sorvane {

namespace {

// Replaces this process with the tray executable, given the same arguments (argv[0] too, so that
// the process shows as the command that was typed).
int runInTrayExecutable(char** argv)
{
    const std::filesystem::path tray = trayExecutable();
    // execv returns only when it fails; on success the tray executable takes over this process and
    // nothing below runs.
    execv(tray.c_str(), argv);
    std::fprintf(stderr, "sorvane could not start %s: %s\n", tray.c_str(), std::strerror(errno));
    return exit_status::failed;
}

} // namespace

bool isDesktopCommand(Command command)
{
    switch (command) {
    case Command::tray:
    case Command::open:
    case Command::select:
    case Command::quit:
    case Command::integrate:
        return true;
    case Command::inspect:
    case Command::offers:
    case Command::actions:
    case Command::run:
    case Command::version:
        return false;
    }
    // Reached only for a value outside the enumerators, which the switch covers in full.
    return false;
}

int runInvocation(const Invocation& invocation, int /*argc*/, char** argv)
{
    // Help is handled before the desktop check, so 'sorvane open --help' prints here instead of
    // starting the tray.
    if (invocation.help) {
        const std::string_view text = helpText(invocation.command);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return exit_status::done;
    }
    if (isDesktopCommand(invocation.command)) {
        std::fflush(stdout);
        return runInTrayExecutable(argv);
    }
    switch (invocation.command) {
    case Command::version:
        // The view need not end in NUL, so its length bounds the print.
        std::printf("%.*s\n", static_cast<int>(versionText().size()), versionText().data());
        return exit_status::done;
    case Command::inspect:
        return runInspectCommand(invocation.paths);
    case Command::offers:
        return runOffersCommand(invocation.paths);
    case Command::actions:
        return runActionsCommand(invocation.paths, invocation.json);
    case Command::run:
        return runRunCommand(invocation.run, invocation.paths);
    default:
        break;
    }
    return exit_status::usage;
}

} // namespace sorvane
