#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The entry table of the graphemes module (sorvane-graphemes.so): ICU's character breaks and
// UTF-8 decoding as grapheme_breaks.cpp hands them to grapheme_clusters.cpp, which gives callers
// grapheme_clusters.h over them. ICU is loaded only by work that meets non-ASCII text.

namespace sorvane::detail {

struct GraphemesModule {
    // A character break iterator over UTF-8 text that must outlive it; throws std::runtime_error
    // when ICU cannot give one.
    void* (*openBreaks)(std::string_view text);
    // The byte offset of the next boundary, or -1 after the last.
    std::int64_t (*nextBreak)(void* breaks);
    void (*closeBreaks)(void* breaks) noexcept;
    char32_t (*decodeCodePoint)(std::string_view text, std::size_t& position);
};

} // namespace sorvane::detail
