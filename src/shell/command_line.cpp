#include "shell/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace sorvane {

namespace {

constexpr const char* usage =
    "usage: sorvane [open | select PATH... | quit | integrate [--remove] | inspect PATH... |\n"
    "               offers PATH... | run --action ID [--option KEY=VALUE]... [--destination DIR] PATH...]\n";

} // namespace

int runCommandLine(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    std::fputs(usage, stderr);
    return 2;
}

} // namespace sorvane
