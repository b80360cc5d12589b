// The graphemes module: ICU's character break rules and UTF-8 decoding behind its entry table
// (grapheme_module.h).

#include "core/formats/grapheme_module.h"

#include "core/platform/platform_module.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace sorvane::detail {
namespace {

struct UTextClose {
    void operator()(UText* text) const { utext_close(text); }
};

struct Breaks {
    std::unique_ptr<UText, UTextClose> text;
    std::unique_ptr<icu::BreakIterator> iterator;
};

void* openBreaks(std::string_view text)
{
    // ICU reports boundaries as 32-bit offsets; inputs are far below that (256 MiB per file).
    if (text.size() > static_cast<std::size_t>(INT32_MAX))
        throw std::length_error("text too long for character iteration");
    auto breaks = std::make_unique<Breaks>();
    UErrorCode status = U_ZERO_ERROR;
    // A UTF-8 UText reports native indices in bytes, so boundaries are offsets into the text.
    breaks->text.reset(utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    if (U_SUCCESS(status))
        breaks->iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status))
        breaks->iterator->setText(breaks->text.get(), status);
    // Only an allocation failure or missing ICU data ends here; both are faults of the installation.
    if (U_FAILURE(status) || !breaks->iterator)
        throw std::runtime_error(std::string("ICU character breaks are unavailable: ") + u_errorName(status));
    return breaks.release();
}

std::int64_t nextBreak(void* breaks)
{
    const std::int32_t boundary = static_cast<Breaks*>(breaks)->iterator->next();
    return boundary == icu::BreakIterator::DONE ? -1 : boundary;
}

void closeBreaks(void* breaks) noexcept
{
    delete static_cast<Breaks*>(breaks);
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

const GraphemesModule entries{
    .openBreaks = openBreaks,
    .nextBreak = nextBreak,
    .closeBreaks = closeBreaks,
    .decodeCodePoint = decodeCodePoint,
};

} // namespace
} // namespace sorvane::detail

SORVANE_EXPORT_MODULE_ENTRIES(sorvane::detail::entries)
