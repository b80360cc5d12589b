#include "shell/cli/command_line.h"

#include "shell/cli/actions_command.h"
#include "shell/cli/command_help.h"
#include "shell/cli/exit_status.h"
#include "shell/cli/inspect_command.h"
#include "shell/cli/integrate_command.h"
#include "shell/cli/run_command.h"
#include "shell/instance/instance_commands.h"
#include "shell/tray/tray_application.h"

#include <cstdio>

namespace sorvane {

int runInvocation(const Invocation& invocation, int argc, char** argv)
{
    if (invocation.help) {
        const std::string_view text = helpText(invocation.command);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return exit_status::done;
    }
    switch (invocation.command) {
    case Command::tray:
        return runTrayApplication(argc, argv);
    case Command::version:
        std::printf("%.*s\n", static_cast<int>(versionText().size()), versionText().data());
        return exit_status::done;
    case Command::open:
    case Command::quit:
    case Command::select:
        return runInstanceCommand(commandName(invocation.command), invocation.paths, argc, argv);
    case Command::integrate:
        return runIntegrateCommand(invocation.remove);
    case Command::inspect:
        return runInspectCommand(invocation.paths);
    case Command::offers:
        return runOffersCommand(invocation.paths);
    case Command::actions:
        return runActionsCommand(invocation.paths, invocation.json);
    case Command::run:
        return runRunCommand(invocation.run, invocation.paths);
    }
    return exit_status::usage;
}

} // namespace sorvane
