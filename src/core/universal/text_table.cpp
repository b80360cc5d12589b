/*
 * Finds a table in plain text: the text is cut into lines at ASCII and Unicode breaks, each
 * non-blank line into cells at tabs or double spaces, and the rows are kept only when at least two
 * rows of two or more cells agree in width.
 */
#include "core/universal/text_table.h"

#include <string>
#include <vector>

namespace sorvane::universal {

namespace {

constexpr std::string_view asciiWhiteSpace = " \t\n\v\f\r";
// Line separators besides the ASCII ones: NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR.
constexpr std::string_view unicodeLineBreaks[] = {"\u0085", "\u2028", "\u2029"};

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(asciiWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(asciiWhiteSpace) - first + 1);
}

// The length of the line break at `pos`, 0 when there is none.
std::size_t lineBreakAt(std::string_view text, std::size_t pos)
{
    // '\n' to '\r' covers LF, VT, FF and CR; CRLF counts as two breaks and leaves an empty line,
    // which delimitedTable drops as blank.
    const char c = text[pos];
    if (c >= '\n' && c <= '\r')
        return 1;
    for (const std::string_view lineBreak : unicodeLineBreaks) {
        if (text.substr(pos).starts_with(lineBreak))
            return lineBreak.size();
    }
    return 0;
}

std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        if (const std::size_t length = lineBreakAt(text, pos)) {
            result.push_back(text.substr(start, pos - start));
            pos += length;
            start = pos;
        } else {
            ++pos;
        }
    }
    // The last piece is always pushed, so text without a break gives one line and "a\n" gives "a"
    // and "".
    result.push_back(text.substr(start));
    return result;
}

std::vector<std::string_view> split(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // The search resumes after each separator, so "a\t\tb" gives "a", "" and "b".
    for (auto at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::string> cells(std::string_view line)
{
    std::vector<std::string> result;
    // One tab anywhere makes the whole line tab-separated; those cells are neither trimmed nor
    // dropped when empty.
    if (line.find('\t') != std::string_view::npos) {
        for (const std::string_view cell : split(line, "\t"))
            result.emplace_back(cell);
        return result;
    }
    // "a   b" splits into "a" and " b", and trimming gives "a" and "b"; runs of four or more
    // spaces leave empty pieces, which are dropped.
    for (const std::string_view piece : split(line, "  ")) {
        if (const std::string_view cell = trimmed(piece); !cell.empty())
            result.emplace_back(cell);
    }
    return result;
}

} // namespace

std::optional<UniversalFormats::Table> delimitedTable(std::string_view text)
{
    UniversalFormats::Table rows;
    for (const std::string_view line : lines(text)) {
        if (!trimmed(line).empty())
            rows.push_back(cells(line));
    }
    if (rows.size() < 2 || rows.front().size() < 2)
        return std::nullopt;
    for (const auto& row : rows) {
        // One line split at tabs and another at spaces can differ in width and reject the whole
        // text.
        if (row.size() != rows.front().size())
            return std::nullopt;
    }
    return rows;
}

} // namespace sorvane::universal
