/*
 * Converts UTF-16, Mac OS Roman and Windows code page 1252 bytes into UTF-8, and reads UTF-8 back
 * one code point at a time. Every converter writes through appendUtf8, whose replacement of
 * surrogates and values past U+10FFFF keeps all output valid. isOnlyWhiteSpace walks text with
 * nextUtf8CodePoint and tests each code point with isWhiteSpace.
 */
#include "core/platform/unicode_text.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace sorvane {

namespace {

// Characters of the bytes 0x80-0xFF. Bytes that code page 1252 leaves undefined read as U+FFFD.
constexpr std::array<char16_t, 128> macRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Indexed by byte - 0x80 for bytes 0x80-0x9F only; windows1252Character returns every other byte
// as its own code point.
constexpr std::array<char16_t, 32> windows1252C1 = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

bool isHighSurrogate(char32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

void appendUtf8(std::string& out, char32_t cp)
{
    // Out-of-range values and surrogates become U+FFFD here, so the branches below only see values
    // they can encode.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = replacementCharacter;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char32_t nextUtf8CodePoint(std::string_view text, std::size_t& pos)
{
    const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    // Expects pos < text.size(): the lead byte is read without a bounds check.
    const std::uint8_t lead = byteAt(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // 0xC0 and 0xC1 are left out because they could only start an overlong two-byte form;
    // 0xF5-0xFF and continuation bytes fall to the last branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07u;
        minimum = 0x10000;
    } else {
        ++pos;
        return replacementCharacter;
    }
    // A sequence cut off by the end of the text gives U+FFFD and moves one byte, so each
    // continuation byte after it later gives its own U+FFFD.
    if (text.size() - pos < length) {
        ++pos;
        return replacementCharacter;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t b = byteAt(pos + i);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return replacementCharacter;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // Catches what the lead byte cannot exclude: E0 80 80 gives 0 < 0x800, F4 90 80 80 gives
    // 0x110000, and ED A0 80 gives the surrogate 0xD800; each yields U+FFFD.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return replacementCharacter;
    }
    pos += length;
    return cp;
}

std::string utf16ToUtf8(std::span<const std::uint8_t> bytes, Utf16ByteOrder order)
{
    std::string out;
    out.reserve(bytes.size());
    const std::size_t units = bytes.size() / 2;
    const auto unitAt = [&](std::size_t i) -> char32_t {
        const std::uint8_t a = bytes[2 * i];
        const std::uint8_t b = bytes[2 * i + 1];
        // Little-endian bytes 0x41 0x00 give the unit 0x0041; big-endian reads the same pair as
        // 0x4100.
        return order == Utf16ByteOrder::littleEndian ? char32_t(a | (b << 8)) : char32_t((a << 8) | b);
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unitAt(i);
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a high surrogate as the last
        // unit, or before anything else, goes to appendUtf8 alone.
        if (isHighSurrogate(u) && i + 1 < units && isLowSurrogate(unitAt(i + 1))) {
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
            ++i;
        } else {
            appendUtf8(out, u); // a lone surrogate becomes U+FFFD there
        }
    }
    return out;
}

char32_t macRomanCharacter(std::uint8_t byte)
{
    return byte < 0x80 ? char32_t{byte} : char32_t{macRomanHigh[byte - 0x80u]};
}

char32_t windows1252Character(std::uint8_t byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return windows1252C1[byte - 0x80u];
    return byte;
}

std::string macRomanToUtf8(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::uint8_t b : bytes)
        appendUtf8(out, macRomanCharacter(b));
    return out;
}

bool isWhiteSpace(char32_t codePoint)
{
    constexpr char32_t others[] = {0x0085, 0x00A0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    // 0x09-0x0D covers tab, line feed, vertical tab, form feed and carriage return.
    return (codePoint >= 0x09 && codePoint <= 0x0D) || codePoint == 0x20 ||
           (codePoint >= 0x2000 && codePoint <= 0x200A) ||
           std::find(std::begin(others), std::end(others), codePoint) != std::end(others);
}

bool isOnlyWhiteSpace(std::string_view text)
{
    // Each step advances pos by at least one byte, so the loop always ends.
    for (std::size_t pos = 0; pos < text.size();) {
        if (!isWhiteSpace(nextUtf8CodePoint(text, pos)))
            return false;
    }
    return true;
}

} // namespace sorvane
