#include "core/universal/pdf_table.h"

#include "core/base/cancellation_token.h"
#include "core/files/file_inspector.h"
#include "core/platform/platform_error.h"
#include "core/platform/unicode_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sorvane::universal {

namespace {

// Unicode's White_Space characters; line breaks are among them.
bool isWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool sameColumns(const TableRow& row, const TableRow& anchor)
{
    if (row.columns.size() != anchor.columns.size())
        return false;
    for (std::size_t i = 0; i < row.columns.size(); ++i) {
        if (!(std::abs(row.columns[i] - anchor.columns[i]) <= columnTolerance))
            return false;
    }
    return true;
}

} // namespace

std::vector<TextLine> textLines(const std::vector<PdfCharacter>& characters)
{
    std::vector<TextLine> lines;
    // The line that took the character just before, while that one was kept.
    std::optional<std::size_t> previousLine;
    for (const PdfCharacter& character : characters) {
        const PdfRect& rect = character.bounds;
        if (isWhiteSpace(character.codePoint) || !(rect.height > 0)) {
            previousLine.reset();
            continue;
        }
        if (!(rect.width > 0)) {
            // A letter of a ligature after its first (MuPDF splits "ffi" into f, f, i and gives the
            // glyph's width to the first): it goes with the letter before it, where that one stands.
            if (previousLine) {
                const PdfRect& base = lines[*previousLine].back().bounds;
                lines[*previousLine].push_back(
                    PdfCharacter{character.codePoint, PdfRect{base.x, rect.y, 0, rect.height}});
            }
            continue;
        }
        const double tolerance = std::max(lineToleranceFactor * rect.height, minimumLineTolerance);
        const auto match = std::find_if(lines.rbegin(), lines.rend(), [&](const TextLine& line) {
            return std::abs(line.front().bounds.midY() - rect.midY()) < tolerance;
        });
        if (match != lines.rend()) {
            match->push_back(character);
            previousLine = static_cast<std::size_t>(lines.rend() - match) - 1;
        } else {
            lines.push_back({character});
            previousLine = lines.size() - 1;
        }
    }
    return lines;
}

std::optional<TableRow> tableRow(TextLine line)
{
    if (line.empty())
        return std::nullopt;
    // Stable: a ligature's later letters share their first letter's left edge and stay behind it.
    std::stable_sort(line.begin(), line.end(),
                     [](const PdfCharacter& a, const PdfCharacter& b) { return a.bounds.minX() < b.bounds.minX(); });
    TableRow row;
    std::string cell;
    appendUtf8(cell, line.front().codePoint);
    row.columns.push_back(line.front().bounds.minX());
    // The last character with a width: the gaps are measured from it.
    const PdfRect* previous = &line.front().bounds;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const PdfRect& current = line[i].bounds;
        if (!(current.width > 0)) {
            appendUtf8(cell, line[i].codePoint); // a ligature's later letter
            continue;
        }
        const double gap = current.minX() - previous->maxX();
        if (gap > std::max(cellGapFactor * previous->height, minimumCellGap)) {
            row.values.push_back(std::move(cell));
            cell.clear();
            row.columns.push_back(current.minX());
        } else if (gap > spaceGapFactor * previous->height) {
            cell += ' ';
        }
        appendUtf8(cell, line[i].codePoint);
        previous = &current;
    }
    row.values.push_back(std::move(cell));
    if (row.values.size() < 2)
        return std::nullopt;
    return row;
}

UniversalFormats::Table findTable(const std::vector<TableRow>& rows)
{
    for (const TableRow& anchor : rows) {
        UniversalFormats::Table group;
        for (const TableRow& row : rows) {
            if (sameColumns(row, anchor))
                group.push_back(row.values);
        }
        if (group.size() > 1)
            return group;
    }
    return {};
}

UniversalFormats::Table pdfTable(const std::filesystem::path& pdf, CancellationToken& token)
{
    const PdfDocument document = FileInspector::pdf(pdf);
    std::vector<TableRow> rows;
    for (int index = 0; index < document.pageCount(); ++index) {
        token.check();
        const auto page = document.page(index);
        if (!page)
            continue;
        std::vector<PdfCharacter> characters;
        try {
            characters = page->textLayer().characters;
        } catch (const PlatformError&) {
            continue; // a page whose text cannot be read counts as a page without text
        }
        for (TextLine& line : textLines(characters)) {
            if (auto row = tableRow(std::move(line)))
                rows.push_back(std::move(*row));
        }
    }
    return findTable(rows);
}

} // namespace sorvane::universal
