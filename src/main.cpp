#include "shell/command_line.h"

int main(int argc, char** argv)
{
    return sorvane::runCommandLine(argc, argv);
}
