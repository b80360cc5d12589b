// Feeds arbitrary bytes to the RTF and flat RTFD readers: they must return text or throw
// RichTextError. Whatever text comes back must be valid UTF-8 and survive a trip through the
// writer and the reader unchanged (line and paragraph separators read back as line feeds).
#include "core/platform/rich_text.h"
#include "core/platform/unicode_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string normalised(std::string_view text)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t c = sorvane::nextUtf8CodePoint(text, pos);
        if (c == sorvane::replacementCharacter && text.substr(start, 3) != "\xEF\xBF\xBD")
            std::abort(); // the reader produced invalid UTF-8
        sorvane::appendUtf8(out, c == 0x2028 || c == 0x2029 ? U'\n' : c);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const std::string text = sorvane::plainTextFromRtf(bytes);
        const std::string expected = normalised(text);
        if (sorvane::plainTextFromRtf(sorvane::rtfFromPlainText(text)) != expected)
            std::abort();
    } catch (const sorvane::RichTextError&) {
    }
    try {
        normalised(sorvane::plainTextFromFlatRtfd(bytes));
    } catch (const sorvane::RichTextError&) {
    }
    return 0;
}
