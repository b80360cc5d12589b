// The tray executable: the tray application (no arguments), the commands that talk to the running
// instance (open, select, quit) and integrate. The command line `sorvane` hands these over; the
// other commands run here as they do there.

#include "shell/cli/command_line.h"
#include "shell/cli/command_main.h"
#include "shell/desktop/integrate_command.h"
#include "shell/instance/instance_commands.h"
#include "shell/tray/tray_application.h"

namespace {

int runDesktopInvocation(const sorvane::Invocation& invocation, int argc, char** argv)
{
    using namespace sorvane;
    if (invocation.help)
        return runInvocation(invocation, argc, argv);
    switch (invocation.command) {
    case Command::tray:
        return runTrayApplication(argc, argv);
    case Command::open:
    case Command::quit:
    case Command::select:
        return runInstanceCommand(commandName(invocation.command), invocation.paths, argc, argv);
    case Command::integrate:
        return runIntegrateCommand(invocation.remove);
    default:
        return runInvocation(invocation, argc, argv);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return sorvane::commandLineMain(argc, argv, runDesktopInvocation);
}
