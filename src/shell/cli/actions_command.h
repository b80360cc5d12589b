#pragma once

#include <string>
#include <vector>

namespace sorvane {

// `sorvane actions [PATH...] [--json]`: the actions `sorvane run` runs, with their options (kind,
// default, bounds) — every action, or those offered for the files — as a readable table or, with
// --json, one JSON object. Returns 0, or 1 when a path cannot be used (named on stderr).
int runActionsCommand(const std::vector<std::string>& paths, bool json);

} // namespace sorvane
