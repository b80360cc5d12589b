#pragma once

#include <string>
#include <vector>

namespace sorvane {

// `sorvane inspect PATH...`: one JSON line per path, the file map or {"path", "error"}.
// Returns 0 when every path was inspected, 1 otherwise.
int runInspectCommand(const std::vector<std::string>& paths);

// `sorvane offers PATH...`: one JSON object with "files", "message", "formats" and "tools" as a
// resolved selection of these paths carries them. Returns 0, or 1 when a path cannot be used or the
// selection is refused (more than 100 paths).
int runOffersCommand(const std::vector<std::string>& paths);

} // namespace sorvane
