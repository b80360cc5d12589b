#pragma once

#include <set>
#include <string_view>

namespace sorvane {

// The zero-based page indexes named by a range text such as "1-3, 5" in a document of
// `pageCount` pages; an empty text (or only spaces and tabs) names every page. Parts are split
// at commas, each one page or a start-end pair with 1 <= start <= end <= pageCount. Throws
// ConversionFailure for any other text.
std::set<int> pageRange(std::string_view text, int pageCount);

} // namespace sorvane
