#pragma once

#include <string>
#include <vector>

namespace sorvane::UniversalFormats {

// An ordered list of rows, each an ordered list of cell texts (UTF-8); rows may differ in length.
using Table = std::vector<std::vector<std::string>>;

} // namespace sorvane::UniversalFormats
