#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sorvane {

// Small Unicode helpers shared by the rich-text and property-list readers. Every function yields
// valid UTF-8: unpaired surrogates, code points beyond U+10FFFF and malformed sequences become
// U+FFFD.

inline constexpr char32_t replacementCharacter = 0xFFFD;

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t codePoint);

// Decodes the code point that starts at `pos` and advances `pos` past it; a malformed sequence
// gives U+FFFD and advances by one byte.
char32_t nextUtf8CodePoint(std::string_view text, std::size_t& pos);

enum class Utf16ByteOrder { littleEndian, bigEndian };

// UTF-16 code units in the given byte order to UTF-8 (a trailing odd byte is dropped).
std::string utf16ToUtf8(std::span<const std::uint8_t> bytes, Utf16ByteOrder order);

// The character of a Mac OS Roman and of a Windows code page 1252 byte.
char32_t macRomanCharacter(std::uint8_t byte);
char32_t windows1252Character(std::uint8_t byte);

// Mac OS Roman text to UTF-8.
std::string macRomanToUtf8(std::span<const std::uint8_t> bytes);

// Unicode white space (the White_Space property): tab, the line breaks U+000A-U+000D, U+0085,
// U+2028 and U+2029, and the space separators (U+0020, U+00A0, U+1680, U+2000-U+200A, U+202F,
// U+205F, U+3000).
bool isWhiteSpace(char32_t codePoint);
// Whether UTF-8 text holds nothing but white space (also when it is empty). A malformed sequence
// counts as a character that is not white space.
bool isOnlyWhiteSpace(std::string_view text);

} // namespace sorvane
