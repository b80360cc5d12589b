#pragma once

#include <string>
#include <vector>

namespace sorvane {

// `sorvane open`, `sorvane select PATH...` and `sorvane quit`: hand the request to the running
// instance; open and select start the instance when none runs.
int runInstanceCommand(const std::string& command, const std::vector<std::string>& paths, int argc, char** argv);

} // namespace sorvane
