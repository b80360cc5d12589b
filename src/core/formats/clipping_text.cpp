/*
 * Pulls plain text out of a text clipping file, which is a property list with a "UTI-Data"
 * dictionary. clippingText stats the file, bounds its size, reads it whole and parses it. It then
 * walks clippingKinds in order. A string entry is taken as it stands; data bytes are decoded by
 * the kind's encoding through decoded(), and RTF data goes to the RTF reader first. Any failure of
 * structure ends in the unsupported-clipping message, and a dictionary with no usable entry ends
 * in the no-readable-text message.
 */
#include "core/formats/clipping_text.h"

#include "core/base/conversion_failure.h"
#include "core/files/file_bytes.h"
#include "core/files/utf8_text.h"
#include "core/platform/property_list.h"
#include "core/platform/rich_text.h"
#include "core/platform/unicode_text.h"

#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

namespace {

// Both texts reach the user through ConversionFailure: this one when the file is not the expected
// property list, the other when no kind gives text.
constexpr const char* unsupportedClipping =
    "This legacy or unsupported text clipping must first be saved as TXT in the file manager.";
constexpr const char* noReadableText =
    "No readable text was found in this clipping. Save it as TXT in the file manager first.";

// rtf data that the RTF reader rejects is decoded as UTF-8 by decoded().
enum class Encoding { utf8, utf16, macRoman, rtf };

struct ClippingKind {
    std::string_view identifier;
    Encoding encoding;
};

// Tried in this order; the first kind that yields a text wins.
constexpr ClippingKind clippingKinds[] = {
    {"public.utf8-plain-text", Encoding::utf8},
    {"public.utf16-external-plain-text", Encoding::utf16},
    {"public.utf16-plain-text", Encoding::utf16},
    {"com.apple.traditional-mac-plain-text", Encoding::macRoman},
    {"public.rtf", Encoding::rtf},
};

// Malformed bytes give nothing rather than a repaired text, so the caller moves on to the next
// kind.
std::optional<std::string> utf8Text(std::span<const std::uint8_t> bytes)
{
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!isValidUtf8(text))
        return std::nullopt;
    return std::string(text);
}

// UTF-16 with a byte-order mark when the bytes start with one, little-endian otherwise.
std::string utf16Text(std::span<const std::uint8_t> bytes)
{
    // FF FE is the little-endian mark; it is dropped so that it does not become a character of the
    // text.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return utf16ToUtf8(bytes.subspan(2), Utf16ByteOrder::littleEndian);
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return utf16ToUtf8(bytes.subspan(2), Utf16ByteOrder::bigEndian);
    // Without a mark, bytes 41 00 read as little-endian give "A".
    return utf16ToUtf8(bytes, Utf16ByteOrder::littleEndian);
}

// Only the UTF-8 and RTF path can give nothing here; utf16Text always returns a string, which the
// caller still skips when it is empty.
std::optional<std::string> decoded(std::span<const std::uint8_t> bytes, Encoding encoding)
{
    switch (encoding) {
    case Encoding::utf8:
    case Encoding::rtf:
        return utf8Text(bytes);
    case Encoding::utf16:
        return utf16Text(bytes);
    case Encoding::macRoman:
        return macRomanToUtf8(bytes);
    }
    // Reached only for a value outside the enumerators.
    return std::nullopt;
}

} // namespace

std::string clippingText(const std::filesystem::path& file)
{
    struct stat status {};
    // A missing or unreadable file reports the errno of stat as std::system_error, not as a
    // conversion failure.
    if (::stat(file.c_str(), &status) != 0)
        throw std::system_error(errno, std::generic_category());
    // Zero, negative and oversize files are refused before anything is read, so at most
    // clippingMaxBytes are ever loaded.
    if (status.st_size <= 0 || static_cast<std::uintmax_t>(status.st_size) > clippingMaxBytes)
        throw ConversionFailure::message(unsupportedClipping);
    const std::vector<std::uint8_t> bytes = readLeadingBytes(file, static_cast<std::size_t>(status.st_size));

    PropertyListValue root;
    // A parse error becomes the user-facing message; other exceptions pass through.
    try {
        root = readPropertyList(bytes);
    } catch (const PropertyListError&) {
        throw ConversionFailure::message(unsupportedClipping);
    }
    const PropertyListValue* data = root.find("UTI-Data");
    if (data == nullptr || !data->is(PropertyListValue::Kind::dictionary))
        throw ConversionFailure::message(unsupportedClipping);

    // The first kind that yields text wins, so a UTF-8 entry shadows every later encoding.
    for (const auto& kind : clippingKinds) {
        const PropertyListValue* entry = data->find(kind.identifier);
        if (entry == nullptr)
            continue;
        // RTF is tried as RTF first, and only data entries are; a string under the RTF identifier
        // is returned as it is.
        if (kind.encoding == Encoding::rtf && entry->is(PropertyListValue::Kind::data)) {
            const auto& rtf = entry->data();
            try {
                return plainTextFromRtf(std::string_view(reinterpret_cast<const char*>(rtf.data()), rtf.size()));
            } catch (const RichTextError&) {
                // not RTF after all: read the bytes as UTF-8 below
            }
        }
        if (entry->is(PropertyListValue::Kind::string))
            return entry->string();
        if (entry->is(PropertyListValue::Kind::data)) {
            // Empty or undecodable text falls through to the next kind instead of ending the
            // search.
            if (auto text = decoded(entry->data(), kind.encoding); text && !text->empty())
                return *std::move(text);
        }
    }
    // Every kind was absent or gave no text.
    throw ConversionFailure::message(noReadableText);
}

} // namespace sorvane
