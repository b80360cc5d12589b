#pragma once

#include "shell/cli/invocation.h"

namespace sorvane {

// Runs a parsed command line: one subcommand, or a help or version text; the desktop commands
// (isDesktopCommand) go to the tray executable, which replaces this process.
// Returns the exit status (exit_status.h); a job that cannot be built throws (UsageError,
// ConversionFailure) and main maps that to its status.
int runInvocation(const Invocation& invocation, int argc, char** argv);

// The commands that need the desktop: the tray application itself, the commands that talk to the
// running instance, and integrate (which merges the file managers' settings).
bool isDesktopCommand(Command command);

} // namespace sorvane
