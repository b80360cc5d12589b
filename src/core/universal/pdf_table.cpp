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
    for (const PdfCharacter& character : characters) {
        const PdfRect& rect = character.bounds;
        if (isWhiteSpace(character.codePoint) || !(rect.width > 0) || !(rect.height > 0))
            continue;
        const double tolerance = std::max(lineToleranceFactor * rect.height, minimumLineTolerance);
        const auto match = std::find_if(lines.rbegin(), lines.rend(), [&](const TextLine& line) {
            return std::abs(line.front().bounds.midY() - rect.midY()) < tolerance;
        });
        if (match != lines.rend())
            match->push_back(character);
        else
            lines.push_back({character});
    }
    return lines;
}

std::optional<TableRow> tableRow(TextLine line)
{
    if (line.empty())
        return std::nullopt;
    std::stable_sort(line.begin(), line.end(),
                     [](const PdfCharacter& a, const PdfCharacter& b) { return a.bounds.minX() < b.bounds.minX(); });
    TableRow row;
    std::string cell;
    appendUtf8(cell, line.front().codePoint);
    row.columns.push_back(line.front().bounds.minX());
    for (std::size_t i = 1; i < line.size(); ++i) {
        const PdfRect& previous = line[i - 1].bounds;
        const PdfRect& current = line[i].bounds;
        const double gap = current.minX() - previous.maxX();
        if (gap > std::max(cellGapFactor * previous.height, minimumCellGap)) {
            row.values.push_back(std::move(cell));
            cell.clear();
            row.columns.push_back(current.minX());
        } else if (gap > spaceGapFactor * previous.height) {
            cell += ' ';
        }
        appendUtf8(cell, line[i].codePoint);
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
