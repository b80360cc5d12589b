#include "core/formats/grapheme_clusters.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace sorvane::UniversalFormats {

namespace {

struct UTextClose {
    void operator()(UText* text) const { utext_close(text); }
};

} // namespace

struct GraphemeClusters::Iterator {
    std::unique_ptr<UText, UTextClose> text;
    std::unique_ptr<icu::BreakIterator> breaks;
};

GraphemeClusters::GraphemeClusters(std::string_view text) : text_(text), iterator_(std::make_unique<Iterator>())
{
    // In ASCII text every character is one byte except CR LF, so ICU is not needed: there are no
    // combining marks, joiners or prepended characters to group.
    ascii_ = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (text.empty() || ascii_)
        return;
    // ICU reports boundaries as 32-bit offsets; inputs are far below that (256 MiB per file).
    if (text.size() > static_cast<std::size_t>(INT32_MAX))
        throw std::length_error("text too long for character iteration");
    UErrorCode status = U_ZERO_ERROR;
    // A UTF-8 UText reports native indices in bytes, so boundaries are offsets into text_.
    iterator_->text.reset(utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    if (U_SUCCESS(status))
        iterator_->breaks.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status))
        iterator_->breaks->setText(iterator_->text.get(), status);
    // Only an allocation failure or missing ICU data ends here; both are faults of the installation.
    if (U_FAILURE(status) || !iterator_->breaks)
        throw std::runtime_error(std::string("ICU character breaks are unavailable: ") + u_errorName(status));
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
    const std::int32_t boundary = iterator_->breaks->next();
    std::size_t end = boundary == icu::BreakIterator::DONE ? text_.size() : static_cast<std::size_t>(boundary);
    if (end <= position_ || end > text_.size())
        end = text_.size();
    std::string_view cluster = text_.substr(position_, end - position_);
    position_ = end;
    return cluster;
}

char32_t decodeCodePoint(std::string_view text, std::size_t& position)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - position, 4));
    std::int32_t offset = 0;
    UChar32 c = 0;
    U8_NEXT(bytes + position, offset, length, c);
    position += static_cast<std::size_t>(offset);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

} // namespace sorvane::UniversalFormats
