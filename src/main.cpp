// The sorvane command line: runs jobs and reads files without loading the desktop's libraries,
// and hands the desktop commands (the tray application, open, select, quit, integrate) to the
// tray executable.

#include "shell/cli/command_line.h"
#include "shell/cli/command_main.h"

int main(int argc, char** argv)
{
    return sorvane::commandLineMain(argc, argv, sorvane::runInvocation);
}
