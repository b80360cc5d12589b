#pragma once

#include "core/formats/table.h"

#include <cstddef>
#include <filesystem>

namespace sorvane {
class CancellationToken;
}

namespace sorvane::UniversalFormats {

inline constexpr std::size_t maxWorkbookRows = 100'000;
inline constexpr std::size_t maxWorkbookCells = 16'384;
inline constexpr const char* workbookSheetName = "Extracted table";

// Writes the table as a one-sheet Office Open XML workbook (.xlsx) at `to`, every cell an inline
// text. The package is assembled in a folder "xlsx-<UUID>" inside the workspace, which is removed
// however the call ends, and zipped by the local zip tool with the workspace as its only writable
// place; `to` must lie inside the workspace. Throws ConversionFailure "No supported table was
// found." for an empty table, more than 100,000 rows or a row of more than 16,384 cells, the
// cancelled failure, the tool runner's failures, and std::system_error.
void workbook(const Table& table, const std::filesystem::path& to, const std::filesystem::path& workspace,
              CancellationToken& token);

} // namespace sorvane::UniversalFormats
