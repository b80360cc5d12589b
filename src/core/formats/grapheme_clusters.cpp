// grapheme_clusters.h for callers: ASCII text is walked here; anything else goes to the graphemes
// module (grapheme_module.h), opened on first use, so that ICU is loaded only by work that needs it.

#include "core/formats/grapheme_clusters.h"

#include "core/formats/grapheme_module.h"
#include "core/platform/platform_module.h"

#include <algorithm>

namespace sorvane::UniversalFormats {

namespace {

const detail::GraphemesModule& graphemesModule()
{
    // Not kept when opening fails, so that the next call tries again and reports it again.
    static const auto* const entries =
        static_cast<const detail::GraphemesModule*>(platformModuleEntries(PlatformModule::graphemes));
    return *entries;
}

} // namespace

struct GraphemeClusters::Iterator {
    explicit Iterator(std::string_view text) : breaks(graphemesModule().openBreaks(text)) {}
    ~Iterator() { graphemesModule().closeBreaks(breaks); }
    Iterator(const Iterator&) = delete;
    Iterator& operator=(const Iterator&) = delete;

    void* breaks;
};

GraphemeClusters::GraphemeClusters(std::string_view text) : text_(text)
{
    // In ASCII text every character is one byte except CR LF, so ICU is not needed: there are no
    // combining marks, joiners or prepended characters to group.
    ascii_ = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!text.empty() && !ascii_)
        iterator_ = std::make_unique<Iterator>(text);
}

GraphemeClusters::~GraphemeClusters() = default;

std::optional<std::string_view> GraphemeClusters::next()
{
    if (position_ >= text_.size())
        return std::nullopt;
    if (ascii_) {
        const std::size_t length = text_.compare(position_, 2, "\r\n") == 0 ? 2 : 1;
        position_ += length;
        return text_.substr(position_ - length, length);
    }
    const std::int64_t boundary = graphemesModule().nextBreak(iterator_->breaks);
    std::size_t end = boundary < 0 ? text_.size() : static_cast<std::size_t>(boundary);
    if (end <= position_ || end > text_.size())
        end = text_.size();
    std::string_view cluster = text_.substr(position_, end - position_);
    position_ = end;
    return cluster;
}

char32_t decodeCodePoint(std::string_view text, std::size_t& position)
{
    // A byte below 0x80 is its own code point; ICU decodes everything else.
    if (position < text.size() && static_cast<unsigned char>(text[position]) < 0x80)
        return static_cast<char32_t>(text[position++]);
    return graphemesModule().decodeCodePoint(text, position);
}

} // namespace sorvane::UniversalFormats
