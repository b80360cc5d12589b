#pragma once

#include "shell/cli/invocation.h"

namespace sorvane {

// What an executable does with a parsed command line; returns the exit status.
using InvocationRunner = int (*)(const Invocation& invocation, int argc, char** argv);

// The whole of an executable's main: parses the arguments, runs them and maps failures to the exit
// statuses: 2 for a usage error (with a pointer to the help), 1 for any other failure.
int commandLineMain(int argc, char** argv, InvocationRunner run);

} // namespace sorvane
