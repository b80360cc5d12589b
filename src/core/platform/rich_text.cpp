#include "core/platform/rich_text.h"

#include "core/platform/unicode_text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <iconv.h>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace sorvane {

namespace {

constexpr const char* unreadableRtf =
    "This RTF document is damaged or unreadable. Open it in a word processor and save a new copy first.";

// Longest control word and parameter the RTF grammar allows; longer runs are still consumed so
// the reader stays linear, but their value is clamped.
constexpr std::size_t maxControlWordLength = 32;
constexpr std::size_t maxParameterDigits = 10;

// Destinations whose content is not part of the document's text.
constexpr std::array<std::string_view, 44> skippedDestinations = {
    "fonttbl",      "colortbl",
    "stylesheet",   "info",
    "pict",         "object",
    "header",       "headerl",
    "headerr",      "headerf",
    "footer",       "footerl",
    "footerr",      "footerf",
    "footnote",     "annotation",
    "listtable",    "listoverridetable",
    "revtbl",       "rsidtbl",
    "generator",    "xmlnstbl",
    "themedata",    "colorschememapping",
    "latentstyles", "datastore",
    "filetbl",      "expandedcolortbl",
    "fldinst",      "shpinst",
    "shptxt",       "nonshppict",
    "bkmkstart",    "bkmkend",
    "txe",          "xe",
    "tc",           "template",
    "userprops",    "docvar",
    "mmathPr",      "pgdsctbl",
    "private",      "NeXTGraphic",
};

struct SpecialCharacter {
    std::string_view word;
    char32_t character;
};

// Control words that stand for one character of text.
constexpr std::array<SpecialCharacter, 24> specialCharacters = {{
    {"par", U'\n'},        {"line", U'\n'},     {"sect", U'\n'},     {"page", U'\n'},     {"row", U'\n'},
    {"lbr", U'\n'},        {"tab", U'\t'},      {"cell", U'\t'},     {"nestcell", U'\t'}, {"emdash", 0x2014},
    {"endash", 0x2013},    {"bullet", 0x2022},  {"lquote", 0x2018},  {"rquote", 0x2019},  {"ldblquote", 0x201C},
    {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005}, {"zwj", 0x200D},
    {"zwnj", 0x200C},      {"ltrmark", 0x200E}, {"rtlmark", 0x200F}, {"zwbo", 0x200B},
}};

// What a control word means for the text, looked up once per word in a table built from the
// two lists above.
struct WordMeaning {
    bool skipsDestination = false;
    char32_t character = 0; // 0: none
};

WordMeaning meaningOf(std::string_view word)
{
    static const std::unordered_map<std::string_view, WordMeaning> table = [] {
        std::unordered_map<std::string_view, WordMeaning> t;
        for (std::string_view w : skippedDestinations)
            t[w].skipsDestination = true;
        for (const SpecialCharacter& special : specialCharacters)
            t[special.word].character = special.character;
        return t;
    }();
    const auto it = table.find(word);
    return it == table.end() ? WordMeaning{} : it->second;
}

struct IconvDeleter {
    void operator()(void* handle) const { iconv_close(static_cast<iconv_t>(handle)); }
};

// Turns the document's 8-bit text (\'hh escapes and raw bytes) into UTF-8. Code pages 1252 and
// Mac Roman use built-in tables; any other code page goes through iconv, which also handles the
// double-byte East Asian pages because bytes are converted a whole run at a time.
class CodePageDecoder {
public:
    void setCodePage(int codePage)
    {
        if (codePage == codePage_)
            return;
        codePage_ = codePage;
        converter_.reset();
        if (codePage != 1252 && codePage != 10000 && codePage > 0) {
            const std::string name = codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage);
            iconv_t handle = iconv_open("UTF-8", name.c_str());
            if (handle != reinterpret_cast<iconv_t>(-1))
                converter_.reset(handle);
        }
    }

    // Whether bytes map one to one to characters through a built-in table.
    bool isSingleByteTable() const { return !converter_; }

    char32_t character(std::uint8_t b) const
    {
        return codePage_ == 10000 ? macRomanCharacter(b) : windows1252Character(b);
    }

    // Decodes `bytes` and appends the text to `out`.
    void decode(const std::vector<std::uint8_t>& bytes, std::string& out) const
    {
        if (!converter_) {
            for (std::uint8_t b : bytes)
                appendUtf8(out, character(b));
            return;
        }
        auto handle = static_cast<iconv_t>(converter_.get());
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
        std::vector<char> input(bytes.begin(), bytes.end());
        char* in = input.data();
        std::size_t inLeft = input.size();
        std::array<char, 1024> buffer{};
        while (inLeft > 0) {
            char* outPtr = buffer.data();
            std::size_t outLeft = buffer.size();
            const std::size_t result = iconv(handle, &in, &inLeft, &outPtr, &outLeft);
            const int error = errno;
            out.append(buffer.data(), buffer.size() - outLeft);
            if (result == static_cast<std::size_t>(-1) && error != E2BIG) {
                // An invalid or incomplete sequence: one replacement character, then go on.
                appendUtf8(out, replacementCharacter);
                ++in;
                --inLeft;
                iconv(handle, nullptr, nullptr, nullptr, nullptr);
            }
        }
    }

private:
    int codePage_ = 1252;
    std::unique_ptr<void, IconvDeleter> converter_;
};

// Collects the document's text: 8-bit runs wait for the next character of another source so
// that multi-byte code pages decode correctly; UTF-16 surrogate pairs from \u are joined.
class TextSink {
public:
    explicit TextSink(CodePageDecoder& decoder) : decoder_(decoder) {}

    void byte(std::uint8_t b)
    {
        if (decoder_.isSingleByteTable()) {
            flushSurrogate();
            put(decoder_.character(b));
        } else {
            bytes_.push_back(b);
        }
    }

    void character(char32_t c)
    {
        flushBytes();
        flushSurrogate();
        put(c);
    }

    void utf16Unit(char32_t unit)
    {
        flushBytes();
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            flushSurrogate();
            highSurrogate_ = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF && highSurrogate_ != 0) {
            const char32_t c = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
            highSurrogate_ = 0;
            put(c);
        } else {
            flushSurrogate();
            put(unit);
        }
    }

    // An attachment (picture) is written as its own group followed by a placeholder "¬"; the
    // placeholder is not text.
    void dropNextNotSign()
    {
        flush();
        dropNotSign_ = true;
    }

    void flush()
    {
        flushBytes();
        flushSurrogate();
    }

    std::string take()
    {
        flush();
        return std::move(text_);
    }

private:
    void put(char32_t c)
    {
        const bool drop = dropNotSign_ && c == 0x00AC;
        dropNotSign_ = false;
        // Control characters other than tab and line feed carry no text.
        const bool control = (c < 0x20 && c != U'\t' && c != U'\n') || c == 0x7F;
        if (drop || control)
            return;
        if (c < 0x80)
            text_.push_back(static_cast<char>(c));
        else
            appendUtf8(text_, c);
    }

    void flushBytes()
    {
        if (bytes_.empty())
            return;
        std::string decoded;
        decoder_.decode(bytes_, decoded);
        bytes_.clear();
        flushSurrogate();
        std::size_t pos = 0;
        while (pos < decoded.size())
            put(nextUtf8CodePoint(decoded, pos));
    }

    void flushSurrogate()
    {
        if (highSurrogate_ != 0) {
            highSurrogate_ = 0;
            put(replacementCharacter);
        }
    }

    CodePageDecoder& decoder_;
    std::string text_;
    std::vector<std::uint8_t> bytes_;
    char32_t highSurrogate_ = 0;
    bool dropNotSign_ = false;
};

struct GroupState {
    bool skipped = false;    // inside a destination whose text is dropped
    bool attachment = false; // this group is an attachment's description
    int unicodeSkip = 1;     // \ucN: characters that follow \uN as its fallback
};

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

class RtfReader {
public:
    explicit RtfReader(std::string_view data) : data_(data), sink_(decoder_) {}

    std::string read()
    {
        std::size_t start = 0;
        if (data_.substr(0, 3) == "\xEF\xBB\xBF")
            start = 3;
        while (start < data_.size() &&
               (data_[start] == ' ' || data_[start] == '\t' || data_[start] == '\r' || data_[start] == '\n'))
            ++start;
        if (data_.substr(start, 5) != "{\\rtf")
            throw RichTextError(unreadableRtf);
        pos_ = start;
        while (pos_ < data_.size()) {
            const char c = data_[pos_];
            if (c == '{') {
                ++pos_;
                openGroup();
            } else if (c == '}') {
                ++pos_;
                if (closeGroup())
                    break; // the document's outermost group has ended
            } else if (c == '\\') {
                ++pos_;
                readControl();
            } else if (c == '\r' || c == '\n') {
                ++pos_;
            } else {
                ++pos_;
                textByte(static_cast<std::uint8_t>(c));
            }
        }
        // A document whose groups are never closed keeps the text read so far.
        return sink_.take();
    }

private:
    void openGroup()
    {
        pendingSkip_ = 0;
        if (groups_.size() >= richTextMaxGroupDepth)
            throw RichTextError(unreadableRtf);
        GroupState state = groups_.empty() ? GroupState{} : groups_.back();
        state.attachment = false;
        groups_.push_back(state);
    }

    // Returns true when the outermost group closed.
    bool closeGroup()
    {
        pendingSkip_ = 0;
        if (groups_.empty())
            return true;
        const bool attachment = groups_.back().attachment;
        groups_.pop_back();
        if (attachment)
            sink_.dropNextNotSign();
        return groups_.empty();
    }

    bool skipped() const { return groups_.empty() || groups_.back().skipped; }

    // The fallback characters after \uN are consumed one token at a time.
    bool consumeFallback()
    {
        if (pendingSkip_ == 0)
            return false;
        --pendingSkip_;
        return true;
    }

    void textByte(std::uint8_t b)
    {
        if (consumeFallback() || skipped())
            return;
        if (b == '\t')
            sink_.character(U'\t');
        else if (b >= 0x20)
            sink_.byte(b);
    }

    void textCharacter(char32_t c)
    {
        if (consumeFallback() || skipped())
            return;
        sink_.character(c);
    }

    void readControl()
    {
        if (pos_ >= data_.size())
            return;
        const char c = data_[pos_];
        if (isAsciiLetter(c)) {
            readControlWord();
            return;
        }
        ++pos_;
        switch (c) {
        case '\'': {
            const int high = pos_ < data_.size() ? hexValue(data_[pos_]) : -1;
            const int low = pos_ + 1 < data_.size() ? hexValue(data_[pos_ + 1]) : -1;
            if (high < 0 || low < 0)
                return; // a broken escape is dropped
            pos_ += 2;
            if (consumeFallback() || skipped())
                return;
            sink_.byte(static_cast<std::uint8_t>(high * 16 + low));
            return;
        }
        case '\\':
        case '{':
        case '}':
            textCharacter(static_cast<char32_t>(c));
            return;
        case '\r':
        case '\n':
            textCharacter(U'\n');
            return;
        case '~':
            textCharacter(0x00A0);
            return;
        case '_':
            textCharacter(0x2011);
            return;
        case '*':
            if (!groups_.empty())
                groups_.back().skipped = true;
            return;
        default:
            consumeFallback(); // \- optional hyphen, \| \: and unknown symbols carry no text
            return;
        }
    }

    void readControlWord()
    {
        const std::size_t wordStart = pos_;
        while (pos_ < data_.size() && isAsciiLetter(data_[pos_]))
            ++pos_;
        const std::string_view word = data_.substr(wordStart, std::min(pos_ - wordStart, maxControlWordLength));

        bool hasParameter = false;
        std::int64_t parameter = 0;
        bool negative = false;
        if (pos_ + 1 < data_.size() && data_[pos_] == '-' && isAsciiDigit(data_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        std::size_t digits = 0;
        while (pos_ < data_.size() && isAsciiDigit(data_[pos_])) {
            if (digits < maxParameterDigits)
                parameter = parameter * 10 + (data_[pos_] - '0');
            ++digits;
            ++pos_;
        }
        if (digits > 0) {
            hasParameter = true;
            parameter = std::clamp<std::int64_t>(negative ? -parameter : parameter, INT32_MIN, INT32_MAX);
        }
        if (pos_ < data_.size() && data_[pos_] == ' ')
            ++pos_;

        if (word == "bin") {
            // Raw binary data follows; it may contain braces and backslashes.
            const std::size_t length = hasParameter && parameter > 0 ? static_cast<std::size_t>(parameter) : 0;
            pos_ += std::min(length, data_.size() - pos_);
            consumeFallback();
            return;
        }
        if (consumeFallback())
            return;
        controlWord(word, hasParameter, parameter);
    }

    void controlWord(std::string_view word, bool hasParameter, std::int64_t parameter)
    {
        if (word == "u" && hasParameter) {
            if (!skipped())
                sink_.utf16Unit(static_cast<char32_t>(parameter < 0 ? parameter + 65536 : parameter) & 0xFFFF);
            pendingSkip_ = groups_.empty() ? 1 : groups_.back().unicodeSkip;
            return;
        }
        if (word == "uc" && hasParameter) {
            if (!groups_.empty())
                groups_.back().unicodeSkip = static_cast<int>(std::clamp<std::int64_t>(parameter, 0, 255));
            return;
        }
        if (word == "ansicpg" && hasParameter) {
            setCodePage(static_cast<int>(parameter));
            return;
        }
        if (word == "ansi") {
            setCodePage(1252);
            return;
        }
        if (word == "mac") {
            setCodePage(10000);
            return;
        }
        if (word == "pc") {
            setCodePage(437);
            return;
        }
        if (word == "pca") {
            setCodePage(850);
            return;
        }
        const WordMeaning meaning = meaningOf(word);
        if (meaning.skipsDestination) {
            if (!groups_.empty()) {
                groups_.back().skipped = true;
                groups_.back().attachment = word == "NeXTGraphic";
            }
            return;
        }
        if (meaning.character != 0) {
            if (!skipped())
                sink_.character(meaning.character);
            return;
        }
        // Any other control word is formatting.
    }

    void setCodePage(int codePage)
    {
        sink_.flush(); // bytes read so far belong to the previous code page
        decoder_.setCodePage(codePage);
    }

    std::string_view data_;
    std::size_t pos_ = 0;
    CodePageDecoder decoder_;
    TextSink sink_;
    std::vector<GroupState> groups_;
    int pendingSkip_ = 0;
};

} // namespace

std::string plainTextFromRtf(std::string_view rtf)
{
    return RtfReader(rtf).read();
}

std::string rtfFromPlainText(std::string_view text)
{
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fswiss Helvetica;}}\n\\f0\\fs24 ";
    out.reserve(out.size() + text.size() + text.size() / 8 + 2);
    const auto appendUnit = [&out](char32_t unit) {
        // \u takes a signed 16-bit value; its "?" is the fallback for readers without Unicode.
        const int value = unit > 0x7FFF ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit);
        std::array<char, 16> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        out += "\\u";
        out.append(digits.data(), end);
        out += '?';
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = nextUtf8CodePoint(text, pos);
        switch (c) {
        case U'\\':
            out += "\\\\";
            break;
        case U'{':
            out += "\\{";
            break;
        case U'}':
            out += "\\}";
            break;
        case U'\r':
            if (pos < text.size() && text[pos] == '\n')
                ++pos; // CR LF is one line break
            out += "\\par\n";
            break;
        case U'\n':
        case 0x2029:
            out += "\\par\n";
            break;
        case 0x2028:
            out += "\\line\n";
            break;
        case U'\t':
            out += "\\tab ";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                break; // other control characters have no place in a text document
            } else if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else if (c < 0x10000) {
                appendUnit(c);
            } else {
                const char32_t v = c - 0x10000;
                appendUnit(0xD800 + (v >> 10));
                appendUnit(0xDC00 + (v & 0x3FF));
            }
            break;
        }
    }
    out += "}";
    return out;
}

} // namespace sorvane
