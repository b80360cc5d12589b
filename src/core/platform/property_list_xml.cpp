// XML property lists. A small reader of its own rather than a general XML parser: it knows the
// few plist elements, decodes the predefined entities and character references, and refuses
// document type declarations with an internal subset, so no entity can be defined, expanded or
// fetched from elsewhere.
#include "core/platform/property_list.h"

#include "core/platform/unicode_text.h"

#include <array>
#include <charconv>
#include <limits>

namespace sorvane {

namespace {

// Only the four XML whitespace characters count as space.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// ASCII only, so a name ends at the first character outside this set.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '.' || c == '-';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

[[noreturn]] void fail(const std::string& what)
{
    throw PropertyListError(what);
}

std::int64_t parseInteger(std::string_view text)
{
    // The text is trimmed first, so surrounding whitespace or line breaks inside <integer> are
    // allowed. A single sign may precede the number.
    std::string_view s = trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // The prefix is taken only when at least one digit follows it. "0x" alone is read in base 10,
    // stops at the 'x' and fails.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    // The magnitude is parsed unsigned and then range-checked against the sign. For example,
    // "-9223372036854775808" has magnitude maxPositive + 1 and yields the minimum int64, which
    // cannot be written as a negated positive value.
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (s.empty() || error != std::errc() || end != s.data() + s.size())
        fail("invalid integer");
    constexpr std::uint64_t maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative && magnitude > maxPositive)
        fail("integer out of range");
    if (negative && magnitude > maxPositive + 1)
        fail("integer out of range");
    if (negative)
        return magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                            : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

double parseReal(std::string_view text)
{
    std::string_view s = trim(text);
    // std::from_chars rejects a leading '+', so it is removed here; the text may still be
    // something from_chars reads, such as "inf" or an exponent.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || error != std::errc() || end != s.data() + s.size())
        fail("invalid real");
    return value;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counting from March puts the leap day at the end of the year. For example, 2001-01-01
    // becomes year 2000, era 5, yoe 0 and doy 306, giving 11323 days; 11323 × 86400 = 978307200,
    // the reference-date constant below.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// "YYYY-MM-DDTHH:MM:SSZ" as seconds since the property-list reference date.
PropertyListDate parseDate(std::string_view text)
{
    const std::string_view s = trim(text);
    constexpr std::string_view pattern = "dddd-dd-ddTdd:dd:ddZ";
    // Only this exact 20-character form is accepted: no fractional seconds and no time-zone
    // offset.
    if (s.size() != pattern.size())
        fail("invalid date");
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool digit = s[i] >= '0' && s[i] <= '9';
        if (pattern[i] == 'd' ? !digit : s[i] != pattern[i])
            fail("invalid date");
    }
    const auto field = [&](std::size_t at, std::size_t length) {
        unsigned v = 0;
        for (std::size_t i = at; i < at + length; ++i)
            v = v * 10 + static_cast<unsigned>(s[i] - '0');
        return v;
    };
    const unsigned year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const unsigned hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        fail("invalid date");
    constexpr std::int64_t referenceDateUnixSeconds = 978307200; // 2001-01-01T00:00:00Z
    const std::int64_t unixSeconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return PropertyListDate{static_cast<double>(unixSeconds - referenceDateUnixSeconds)};
}

// Whitespace may appear anywhere. '=' may only end the data; any data character after it fails.
PropertyListValue::Data decodeBase64(std::string_view text)
{
    PropertyListValue::Data out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t buffer = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        if (isSpace(c))
            continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        int v = -1;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        if (v < 0 || padding)
            fail("invalid base64 data");
        // Sextets gather in buffer, and a byte is taken off whenever 8 bits are present, keeping
        // only the leftover bits. For example, "QQ==" gives 12 bits and the byte 0x41, with 4 bits
        // left over.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(buffer >> bits));
            buffer &= (1u << bits) - 1;
        }
    }
    // At the end, up to 4 leftover bits are padding and are dropped; 6 bits mean a lone final
    // sextet, which cannot hold a byte.
    if (bits >= 6)
        fail("invalid base64 data"); // a lone sextet cannot hold a byte
    return out;
}

class XmlReader {
public:
    explicit XmlReader(std::string_view text) : s_(text) {}

    PropertyListValue read()
    {
        // A UTF-8 byte order mark is skipped.
        if (s_.starts_with("\xEF\xBB\xBF"))
            pos_ = 3;
        skipProlog();
        Tag tag = startTag();
        PropertyListValue root;
        // The root may be a <plist> element wrapping exactly one value, or a bare value element.
        // Attributes such as version are never examined.
        if (tag.name == "plist") {
            if (tag.selfClosing)
                fail("empty plist element");
            skipSpaceAndComments();
            root = value(startTag(), 1);
            skipSpaceAndComments();
            endTag("plist");
        } else {
            root = value(tag, 1);
        }
        skipSpaceAndComments();
        // Only whitespace and comments may follow the root; a processing instruction there fails.
        if (pos_ != s_.size())
            fail("content after the root element");
        return root;
    }

private:
    struct Tag {
        std::string_view name;
        bool selfClosing = false;
    };

    // pos_ never exceeds s_.size(), since every advance is bounded by a find or an earlier check,
    // so substr here cannot throw.
    bool at(std::string_view token) const { return s_.substr(pos_).starts_with(token); }

    void skipPast(std::string_view terminator)
    {
        // The search starts at pos_, so for a comment the terminator is the first "-->" after it.
        const std::size_t end = s_.find(terminator, pos_);
        if (end == std::string_view::npos)
            fail("unterminated markup");
        pos_ = end + terminator.size();
    }

    void skipSpaceAndComments()
    {
        for (;;) {
            while (pos_ < s_.size() && isSpace(s_[pos_]))
                ++pos_;
            if (at("<!--"))
                skipPast("-->");
            else
                return;
        }
    }

    void skipProlog()
    {
        for (;;) {
            skipSpaceAndComments();
            if (at("<?")) {
                skipPast("?>");
            } else if (at("<!DOCTYPE")) {
                // Only an external identifier is allowed; an internal subset could define entities.
                char quote = 0;
                // Skips the "<!DOCTYPE" keyword. Quoted literals are passed over so that a '[' or
                // '>' inside them does not count.
                for (pos_ += 9; pos_ < s_.size(); ++pos_) {
                    const char c = s_[pos_];
                    if (quote != 0) {
                        if (c == quote)
                            quote = 0;
                    } else if (c == '"' || c == '\'') {
                        quote = c;
                    } else if (c == '[') {
                        fail("document type declarations with an internal subset are not supported");
                    } else if (c == '>') {
                        break;
                    }
                }
                if (pos_ >= s_.size())
                    fail("unterminated markup");
                ++pos_;
            } else {
                return;
            }
        }
    }

    Tag startTag()
    {
        // An end tag is rejected here; callers test for "</" themselves before they ask for a
        // start tag.
        if (pos_ >= s_.size() || s_[pos_] != '<' || at("</"))
            fail("expected an element");
        const std::size_t nameStart = ++pos_;
        while (pos_ < s_.size() && isNameChar(s_[pos_]))
            ++pos_;
        Tag tag{s_.substr(nameStart, pos_ - nameStart), false};
        if (tag.name.empty())
            fail("expected an element");
        char quote = 0;
        // Attributes are only scanned, never parsed. Quote tracking keeps a '>' inside a value
        // from ending the tag, and a bare '<' means the tag was never closed.
        for (; pos_ < s_.size(); ++pos_) {
            const char c = s_[pos_];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '<') {
                break;
            } else if (c == '>') {
                // The character just before '>' decides, as in "<true/>".
                tag.selfClosing = s_[pos_ - 1] == '/';
                ++pos_;
                return tag;
            }
        }
        fail("unterminated element");
    }

    void endTag(std::string_view name)
    {
        if (!at("</") || s_.substr(pos_ + 2, name.size()) != name)
            fail("expected </" + std::string(name) + ">");
        // The name is a prefix match, so "</dictx>" passes the first test and then fails because
        // 'x' is neither space nor '>'.
        pos_ += 2 + name.size();
        while (pos_ < s_.size() && isSpace(s_[pos_]))
            ++pos_;
        if (pos_ >= s_.size() || s_[pos_] != '>')
            fail("expected </" + std::string(name) + ">");
        ++pos_;
    }

    // The character content of an element up to its end tag, with entities, character
    // references and CDATA sections decoded and line ends normalised.
    std::string text(const Tag& tag)
    {
        std::string out;
        // A self-closing element has empty content, and no end tag is expected.
        if (tag.selfClosing)
            return out;
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == '<') {
                if (at("</"))
                    break;
                if (at("<!--")) {
                    skipPast("-->");
                } else if (at("<![CDATA[")) {
                    // CDATA content is copied verbatim, with no entity decoding. After skipPast,
                    // pos_ - 3 is where "]]>" starts, so the markers are left out.
                    const std::size_t start = pos_ + 9;
                    skipPast("]]>");
                    out.append(s_.substr(start, pos_ - 3 - start));
                } else {
                    fail("unexpected element inside <" + std::string(tag.name) + ">");
                }
            } else if (c == '&') {
                entity(out);
            } else if (c == '\r') {
                // CR and CR LF both become LF.
                out.push_back('\n');
                ++pos_;
                if (pos_ < s_.size() && s_[pos_] == '\n')
                    ++pos_;
            } else {
                out.push_back(c);
                ++pos_;
            }
        }
        // If the input ends before an end tag, the loop stops and this call fails.
        endTag(tag.name);
        // Keep the result valid UTF-8 whatever the input held.
        std::string clean;
        clean.reserve(out.size());
        std::size_t index = 0;
        while (index < out.size())
            appendUtf8(clean, nextUtf8CodePoint(out, index));
        return clean;
    }

    void entity(std::string& out)
    {
        const std::size_t end = s_.find(';', pos_);
        // The ';' must come within 12 characters of the '&', which bounds the length of any
        // reference accepted.
        if (end == std::string_view::npos || end - pos_ > 12)
            fail("invalid entity reference");
        const std::string_view name = s_.substr(pos_ + 1, end - pos_ - 1);
        pos_ = end + 1;
        static constexpr std::array<std::pair<std::string_view, char>, 5> predefined = {{
            {"lt", '<'},
            {"gt", '>'},
            {"amp", '&'},
            {"quot", '"'},
            {"apos", '\''},
        }};
        for (const auto& [entityName, character] : predefined) {
            if (name == entityName) {
                out.push_back(character);
                return;
            }
        }
        if (name.size() < 2 || name[0] != '#')
            fail("unknown entity &" + std::string(name) + ";");
        // Only a lowercase 'x' marks a hexadecimal reference. "&#X41;" fails because from_chars
        // stops at the 'X', while "&#x41;" gives 'A'.
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        std::uint32_t cp = 0;
        const auto [ptr, error] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        // Zero, values above U+10FFFF and surrogate code points are refused, so appendUtf8 only
        // receives Unicode scalar values.
        if (digits.empty() || error != std::errc() || ptr != digits.data() + digits.size() || cp == 0 ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            fail("invalid character reference");
        appendUtf8(out, cp);
    }

    PropertyListValue value(const Tag& tag, std::size_t depth)
    {
        // The depth check comes first, so one deeper dict or array is refused before any of its
        // content is read.
        if (depth > propertyListMaxDepth)
            fail("nesting too deep");
        const std::string_view name = tag.name;
        if (name == "dict")
            return dictionary(tag, depth);
        if (name == "array")
            return array(tag, depth);
        if (name == "string")
            return text(tag);
        if (name == "data")
            return decodeBase64(text(tag));
        if (name == "integer")
            return parseInteger(text(tag));
        if (name == "real")
            return parseReal(text(tag));
        if (name == "date")
            return parseDate(text(tag));
        if (name == "true" || name == "false") {
            // Both "<true/>" and "<true></true>" are accepted, with only whitespace or comments
            // between the tags.
            if (!trim(text(tag)).empty())
                fail("<" + std::string(name) + "> must be empty");
            return name == "true";
        }
        fail("unknown element <" + std::string(name) + ">");
    }

    PropertyListValue dictionary(const Tag& tag, std::size_t depth)
    {
        PropertyListValue::Dictionary entries;
        if (tag.selfClosing)
            return entries;
        for (;;) {
            skipSpaceAndComments();
            if (at("</"))
                break;
            const Tag keyTag = startTag();
            // Each entry is a <key> followed by exactly one value element. Key text goes through
            // text(), so entities and CDATA in keys are decoded as well.
            if (keyTag.name != "key")
                fail("expected <key> in <dict>");
            std::string key = text(keyTag);
            skipSpaceAndComments();
            if (at("</"))
                fail("<key> without a value");
            // With a duplicate key, the later value replaces the earlier one.
            entries.insert_or_assign(std::move(key), value(startTag(), depth + 1));
        }
        // If the input ends before "</dict>", the loop above fails in startTag instead of reaching
        // this call.
        endTag("dict");
        return entries;
    }

    PropertyListValue array(const Tag& tag, std::size_t depth)
    {
        PropertyListValue::Array items;
        if (tag.selfClosing)
            return items;
        for (;;) {
            skipSpaceAndComments();
            if (at("</"))
                break;
            // An element that is not a plist value fails inside value(), which names the element.
            items.push_back(value(startTag(), depth + 1));
        }
        endTag("array");
        return items;
    }

    // A view into the caller's text; tag names are views into it too, so the text must outlive the
    // read, while the returned values own copies of their strings.
    std::string_view s_;
    std::size_t pos_ = 0;
};

} // namespace

PropertyListValue readXmlPropertyList(std::string_view text)
{
    // A new reader per call, so the position and all parse state start fresh each time.
    return XmlReader(text).read();
}

} // namespace sorvane
