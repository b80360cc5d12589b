#pragma once

#include <memory>
#include <optional>
#include <string_view>

namespace sorvane::UniversalFormats {

// Walks a UTF-8 text one user-perceived character (extended grapheme cluster) at a time, with
// ICU's character break rules: a CR LF pair is one character, a combining mark stays with the
// character before it. Invalid UTF-8 bytes come out as characters of their own, unchanged.
class GraphemeClusters {
public:
    explicit GraphemeClusters(std::string_view text);
    ~GraphemeClusters();
    GraphemeClusters(const GraphemeClusters&) = delete;
    GraphemeClusters& operator=(const GraphemeClusters&) = delete;

    // The next character as a view into the text, or nothing at the end.
    std::optional<std::string_view> next();

private:
    struct Iterator;
    std::string_view text_;
    std::unique_ptr<Iterator> iterator_;
    std::size_t position_ = 0;
    bool ascii_ = false;
};

// Calls visit(codePoint) for each code point of a UTF-8 text; an invalid sequence is U+FFFD.
template <typename Visit>
void forEachCodePoint(std::string_view text, Visit visit);

// Decodes the code point at position and advances position past it; invalid bytes give U+FFFD.
char32_t decodeCodePoint(std::string_view text, std::size_t& position);

template <typename Visit>
void forEachCodePoint(std::string_view text, Visit visit)
{
    std::size_t position = 0;
    while (position < text.size())
        visit(decodeCodePoint(text, position));
}

} // namespace sorvane::UniversalFormats
