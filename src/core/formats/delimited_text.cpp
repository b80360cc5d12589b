#include "core/formats/delimited_text.h"

#include "core/base/conversion_failure.h"
#include "core/formats/grapheme_clusters.h"

namespace sorvane::UniversalFormats {

namespace {

bool isLineBreak(std::string_view character)
{
    return character == "\n" || character == "\r" || character == "\r\n";
}

bool needsQuotes(std::string_view cell, std::string_view separator)
{
    // Searched as bytes, not characters: CR LF is one user-perceived character, yet a cell that
    // holds it must be quoted like one holding a lone CR or LF.
    return (!separator.empty() && cell.find(separator) != std::string_view::npos) ||
           cell.find_first_of("\"\r\n") != std::string_view::npos;
}

// Doubles each double quote that stands alone as a character. A quote carrying a combining mark
// is an ordinary character to the reader and is written as it is: doubled, its second half
// would join the mark and end the quoted cell early.
void appendWithQuotesDoubled(std::string& text, std::string_view cell)
{
    GraphemeClusters characters(cell);
    while (auto character = characters.next()) {
        if (*character == "\"")
            text += '"';
        text += *character;
    }
}

} // namespace

Table csv(std::string_view text, std::string_view delimiter)
{
    Table rows;
    std::vector<std::string> row;
    std::string cell;
    bool inQuotes = false;
    bool skipNext = false;

    auto endCell = [&] {
        row.push_back(std::move(cell));
        cell.clear();
    };
    auto endRow = [&] {
        endCell();
        rows.push_back(std::move(row));
        row.clear();
    };

    GraphemeClusters characters(text);
    auto next = characters.next();
    while (next) {
        const std::string_view character = *next;
        next = characters.next();
        if (skipNext) {
            skipNext = false;
        } else if (character == "\"") {
            if (inQuotes) {
                if (next && *next == "\"") {
                    cell += '"';
                    skipNext = true;
                } else {
                    inQuotes = false;
                }
            } else if (cell.empty()) {
                inQuotes = true;
            } else {
                cell += '"';
            }
        } else if (character == delimiter && !inQuotes) {
            endCell();
        } else if (isLineBreak(character) && !inQuotes) {
            endRow();
        } else {
            cell += character;
        }
        if (rows.size() >= maxTableRows || cell.size() > maxCellBytes)
            throw ConversionFailure::message("The table exceeds the row/cell safety limit.");
    }
    if (inQuotes)
        throw ConversionFailure::message("The delimited file has an unclosed quoted cell.");
    if (!cell.empty() || !row.empty())
        endRow();
    return rows;
}

std::string delimited(const Table& table, std::string_view separator)
{
    std::string text;
    for (const auto& row : table) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += separator;
            const std::string& cell = row[i];
            if (!needsQuotes(cell, separator)) {
                text += cell;
                continue;
            }
            text += '"';
            appendWithQuotesDoubled(text, cell);
            text += '"';
        }
        text += "\r\n";
    }
    return text;
}

} // namespace sorvane::UniversalFormats
