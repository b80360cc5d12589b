// Feeds arbitrary bytes to the property-list readers (binary and XML): they must return a value
// or throw PropertyListError, and every string they return must be valid UTF-8.
#include "core/platform/property_list.h"
#include "core/platform/unicode_text.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void checkUtf8(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        if (sorvane::nextUtf8CodePoint(text, pos) == sorvane::replacementCharacter &&
            text.substr(start, 3) != "\xEF\xBF\xBD")
            std::abort();
    }
}

void check(const sorvane::PropertyListValue& value)
{
    using Kind = sorvane::PropertyListValue::Kind;
    if (value.is(Kind::string)) {
        checkUtf8(value.string());
    } else if (value.is(Kind::array)) {
        for (const auto& item : value.array())
            check(item);
    } else if (value.is(Kind::dictionary)) {
        for (const auto& [key, item] : value.dictionary()) {
            checkUtf8(key);
            check(item);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        check(sorvane::readPropertyList(bytes));
    } catch (const sorvane::PropertyListError&) {
    }
    try {
        check(sorvane::readBinaryPropertyList(bytes));
    } catch (const sorvane::PropertyListError&) {
    }
    return 0;
}
