#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sorvane {

// A rich-text document that cannot be read. what() is a whole sentence for the user.
class RichTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Groups nested deeper than this make a document unreadable rather than exhaust memory.
inline constexpr std::size_t richTextMaxGroupDepth = 1024;
// The largest TXT.rtf read from an RTFD package (the input limit of every job).
inline constexpr std::uintmax_t richTextMaxFileSize = 268'435'456;

// The plain text (UTF-8) of an RTF document: paragraphs end with a line feed, formatting,
// pictures, fields' instructions and document metadata are dropped. Throws RichTextError when
// the data is not RTF or is nested too deeply.
std::string plainTextFromRtf(std::string_view rtf);

// The plain text of an RTFD document: a package folder whose TXT.rtf holds the text, or the flat
// (serialized) form of such a package in one file. Throws RichTextError for anything else and
// std::system_error when the file system fails.
std::string plainTextFromRtfd(const std::filesystem::path& path);

// The plain text of a flat RTFD document held in memory.
std::string plainTextFromFlatRtfd(std::string_view data);

// An RTF document holding the UTF-8 text as it stands: backslashes and braces escaped, non-ASCII
// characters as \uN with a "?" fallback (surrogate pairs beyond the BMP), line feeds as \par.
// Invalid UTF-8 sequences become U+FFFD.
std::string rtfFromPlainText(std::string_view text);

} // namespace sorvane
