/*
 * Escapes UTF-8 text for XML. It walks the text one grapheme cluster at a time, drops clusters
 * that hold code points XML forbids, and writes every other code point again as UTF-8, with &, <,
 * > and " turned into entities. Lone LF and tab clusters are copied as they are.
 */
#include "core/formats/xml_escape.h"

#include "core/formats/grapheme_clusters.h"

namespace sorvane::UniversalFormats {

namespace {

bool allowedInXml(char32_t c)
{
    // Every code point below U+0020 fails here, which is why LF and tab are let through before
    // this check.
    return c >= 0x20 && c != 0xFFFE && c != 0xFFFF;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // For example, U+00E9 becomes 0xC0|3 = 0xC3 followed by 0x80|0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendEscaped(std::string& out, char32_t c)
{
    switch (c) {
    case U'&':
        out += "&amp;";
        break;
    case U'<':
        out += "&lt;";
        break;
    case U'>':
        out += "&gt;";
        break;
    case U'"':
        out += "&quot;";
        break;
    default:
        appendUtf8(out, c);
        break;
    }
}

} // namespace

std::string xml(std::string_view text)
{
    std::string out;
    // Sized for the common case, where the output is about as long as the input.
    out.reserve(text.size());
    GraphemeClusters characters(text);
    while (auto character = characters.next()) {
        if (*character == "\n" || *character == "\t") {
            out += *character;
            continue;
        }
        bool keep = true;
        // A whole cluster is dropped when any of its code points is forbidden; CR LF forms one
        // cluster, so it disappears entirely.
        forEachCodePoint(*character, [&](char32_t c) { keep = keep && allowedInXml(c); });
        if (keep)
            forEachCodePoint(*character, [&](char32_t c) { appendEscaped(out, c); });
    }
    return out;
}

} // namespace sorvane::UniversalFormats
