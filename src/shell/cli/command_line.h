#pragma once

#include "shell/cli/invocation.h"

namespace sorvane {

// Runs a parsed command line: the tray application, one subcommand, or a help or version text.
// Returns the exit status (exit_status.h); a job that cannot be built throws (UsageError,
// ConversionFailure) and main maps that to its status.
int runInvocation(const Invocation& invocation, int argc, char** argv);

} // namespace sorvane
