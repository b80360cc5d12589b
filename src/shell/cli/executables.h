#pragma once

#include <filesystem>

namespace sorvane {

// sorvane is two executables: the command line `sorvane`, which runs jobs without loading the
// desktop's libraries, and the tray application `sorvane-tray`, which the command line hands the
// desktop commands to. In a build both sit in one folder; the package puts the command line in
// bin/ and the tray application in its private folder beside libApp.so.

// The file of the running executable (/proc/self/exe).
std::filesystem::path runningExecutable();

// The tray application: beside the running executable, else in the private folder seen from bin/.
std::filesystem::path trayExecutable();

// The command line that people run and that desktop files name: the running executable when it is
// `sorvane`, else the one beside it, else the one in bin/ seen from the private folder.
std::filesystem::path commandLineExecutable();

} // namespace sorvane
