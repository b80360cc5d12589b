#pragma once

#include "core/formats/table.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvane::UniversalFormats {

// Bounds of csv() on hostile input: the row list must stay below maxTableRows rows and a cell
// at or below maxCellBytes bytes of UTF-8.
inline constexpr std::size_t maxTableRows = 100'000;
inline constexpr std::size_t maxCellBytes = 999'999;

// Reads a comma- or tab-separated table, walking user-perceived characters: a quote followed by
// a combining mark is an ordinary character, and a CR LF pair is one line break. delimiter is
// one character (",", "\t"). Throws ConversionFailure for an unclosed quoted cell or when the
// table exceeds its row or cell limit.
Table csv(std::string_view text, std::string_view delimiter);

// Writes a table with the separator between cells and CR LF after every row; cells holding the
// separator, a double quote, CR or LF are quoted with their quotes doubled.
std::string delimited(const Table& table, std::string_view separator);

} // namespace sorvane::UniversalFormats
