#pragma once

#include "channel/value.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane {
class CancellationToken;
}

namespace sorvane::universal {

// Runs a native action (pdf_png, pdf_jpeg, images_pdf) for a catalog route, inside the catalog
// job's workspace: the native checks of the inputs and the action's handler, with its results
// staged in `folder` (a folder of that workspace) and named there as the action names them, with
// "result" in place of the input's name ("result-page-1.png"; see finalName). No
// second workspace and no placement: the catalog job places what its route returns. Returns the
// named results in staging order.
std::vector<std::filesystem::path> runNative(const std::string& action,
                                             const std::vector<std::filesystem::path>& inputs,
                                             const std::filesystem::path& folder, const channel::Map& options,
                                             CancellationToken& token);

} // namespace sorvane::universal
