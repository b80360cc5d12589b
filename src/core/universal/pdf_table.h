#pragma once

#include "core/formats/table.h"
#include "core/platform/pdf_document.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {
class CancellationToken;
}

namespace sorvane::universal {

// Rebuilding a table from where the characters of a PDF stand: characters become lines by their
// vertical middle, lines become cells at wide horizontal gaps, and the first group of rows whose
// cells start in the same columns is the table.

inline constexpr double lineToleranceFactor = 0.35; // of the character's height
inline constexpr double minimumLineTolerance = 2.0; // points
inline constexpr double cellGapFactor = 0.9;        // of the previous character's height
inline constexpr double minimumCellGap = 10.0;      // points
inline constexpr double spaceGapFactor = 0.12;      // of the previous character's height
inline constexpr double columnTolerance = 12.0;     // points

// One line of text: its characters in the order they were assigned to it.
using TextLine = std::vector<PdfCharacter>;

// The cells of one line and the left edge of each; always at least two cells.
struct TableRow {
    std::vector<std::string> values;
    std::vector<double> columns;
};

// Groups a page's characters into lines. White space and characters without a positive height are
// left out. A character without a width right after a kept one is a later letter of a ligature:
// it joins that character's line at its left edge. Any other character joins the most recently created line whose first
// character's vertical middle lies less than max(0.35 x its height, 2.0) points from its own,
// else it starts a new line.
std::vector<TextLine> textLines(const std::vector<PdfCharacter>& characters);

// The cells of a line, left to right: a gap wider than max(0.9 x the previous character's height,
// 10.0) starts a new cell, a gap wider than 0.12 x that height inserts a space. Nothing when the
// line has fewer than two cells.
std::optional<TableRow> tableRow(TextLine line);

// The first anchor row, in order, that at least one other row matches (same cell count, every
// column within 12.0 points) gives the table: the matching rows' texts in their order. Empty when
// no anchor has a match.
UniversalFormats::Table findTable(const std::vector<TableRow>& rows);

// The table of a PDF from the positions of its characters, pages in order, or an empty table.
// The PDF is opened under the engine's rules (readable, not locked, 1-500 pages) with their
// failures; the token is checked before each page. Each character comes with its own bounds from
// MuPDF's text model, so line breaks never shift a character onto another's bounds.
UniversalFormats::Table pdfTable(const std::filesystem::path& pdf, CancellationToken& token);

} // namespace sorvane::universal
