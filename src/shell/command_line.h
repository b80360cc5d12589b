#pragma once

namespace sorvane {

// Parses the command line and runs the tray application or one subcommand. Returns the exit
// code: 0 done, 1 failed, 2 usage, 130 cancelled.
int runCommandLine(int argc, char** argv);

} // namespace sorvane
