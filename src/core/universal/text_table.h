#pragma once

#include "core/formats/table.h"

#include <optional>
#include <string_view>

namespace sorvane::universal {

// A table written as text, as a PDF's extracted text holds it: lines (blank ones dropped) split at
// tabs, or, in lines without a tab, at double spaces with each piece trimmed and empty pieces
// dropped. The rows are a table when there are at least two, the first has at least two cells and
// every row has as many cells as the first; otherwise nothing.
std::optional<UniversalFormats::Table> delimitedTable(std::string_view text);

} // namespace sorvane::universal
