/*
 * Tests reading RTF into plain text, writing plain text as RTF and reading RTFD packages, both as
 * folders and in the flat single-file form. Reader cases are table-driven through RtfReadTest, and
 * writer cases must read back through the same reader and also through pandoc, so reader and
 * writer are checked against an outside reader as well as each other. word and flatRtfd assemble
 * flat RTFD data, and TempFolder with writeFile lays out package folders on disk. Every refusal
 * must surface as RichTextError, except a missing path, which gives std::system_error.
 */
#include "core/platform/rich_text.h"

#include "support/fixtures.h"
#include "support/named_rows.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace sorvane {
namespace {

namespace fs = std::filesystem;

struct ReadCase {
    const char* name;
    std::string rtf;
    std::string text;

    friend void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.name; }
};

class RtfReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(RtfReadTest, PlainText)
{
    // Each row holds the whole RTF input and the exact text expected, so leftover control words or
    // spaces fail the comparison.
    EXPECT_EQ(plainTextFromRtf(GetParam().rtf), GetParam().text);
}

const ReadCase readCases[] = {
    {"plain", "{\\rtf1\\ansi Hello world}", "Hello world"},
    {"leadingWhitespaceAndBom", "\xEF\xBB\xBF\n {\\rtf1 x}", "x"},
    {"breaks", "{\\rtf1 one\\par two\\line three\\tab four\\\nfive}", "one\ntwo\nthree\tfour\nfive"},
    {"sourceLineEndsIgnored", "{\\rtf1 a\nb\r\nc}", "abc"},
    {"escapes", "{\\rtf1 a\\\\b\\{c\\}}", "a\\b{c}"},
    {"controlWordDelimiterSpace", "{\\rtf1\\b bold\\b0  two}", "bold two"},
    {"unicodeDefaultSkip", "{\\rtf1 caf\\u233? ok}", "caf\xC3\xA9 ok"},
    {"unicodeSkipTwoHex", "{\\rtf1\\uc2 \\u8364\\'80\\'80x}",
     "\xE2\x82\xAC"
     "x"},
    {"unicodeNoSkip", "{\\rtf1\\uc0\\u8212 x}", "\xE2\x80\x94x"},
    {"unicodeSkipIsGroupScoped", "{\\rtf1{\\uc0 \\u233}\\u233?}", "\xC3\xA9\xC3\xA9"},
    {"unicodeSkipEndsAtGroup", "{\\rtf1\\uc3 {\\u233}x}", "\xC3\xA9x"},
    {"surrogatePair", "{\\rtf1 \\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80"},
    {"loneHighSurrogate", "{\\rtf1 \\u-10179?x}", "\xEF\xBF\xBDx"},
    {"codePage1252", "{\\rtf1\\ansi\\ansicpg1252 \\'93q\\'94 \\'e9}", "\xE2\x80\x9Cq\xE2\x80\x9D \xC3\xA9"},
    {"defaultIs1252", "{\\rtf1 \\'80}", "\xE2\x82\xAC"},
    {"rawHighBytesUseCodePage", "{\\rtf1\\ansi caf\xE9}", "caf\xC3\xA9"},
    {"macRoman", "{\\rtf1\\mac \\'8e\\'d0}", "\xC3\xA9\xE2\x80\x93"},
    {"codePage1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", "\xD0\x9F\xD1\x80\xD0\xB8"},
    {"doubleByteCodePage", "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}", "\xE3\x81\x82"},
    {"ignorableDestinations",
     "{\\rtf1{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red0;}{\\stylesheet{\\s0 Normal;}}"
     "{\\*\\generator x;}{\\info{\\title T}{\\author A}}Body}",
     "Body"},
    {"nestedUnknownIgnorable", "{\\rtf1 a{\\*\\unknown{nested {deeper}}text}b}", "ab"},
    {"fieldResultKept", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}}", "link"},
    {"binaryDataSkipped", "{\\rtf1 a{\\pict\\bin4 }{}\\}b}", "ab"},
    {"specialCharacters", "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~x}",
     "\xE2\x80\x94\xE2\x80\x93\xE2\x80\xA2\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D\xC2\xA0x"},
    {"attachmentPlaceholderDropped", "{\\rtf1\\ansi {{\\NeXTGraphic a.png \\width20}\\'ac}after \\'ac}",
     "after \xC2\xAC"},
    {"unclosedGroupsKeepText", "{\\rtf1 open {group", "open group"},
    {"textAfterDocumentIgnored", "{\\rtf1 done}} trailing", "done"},
    {"brokenHexEscapeDropped", "{\\rtf1 a\\'zb}", "azb"},
    {"controlCharactersDropped", "{\\rtf1 a\\'07\\u1?b}", "ab"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RtfReadTest, testing::ValuesIn(readCases), test::RowName());

TEST(RtfRead, RefusesWhatIsNotRtf)
{
    // None of these begin with the brace and rtf control word directly; a space after the brace is
    // also refused.
    for (const std::string input : {"", "plain text", "{\\rt", "{ \\rtf1 x}", "<html>"})
        EXPECT_THROW(plainTextFromRtf(input), RichTextError) << input;
}

TEST(RtfRead, BoundsNestingDepth)
{
    const auto nested = [](std::size_t depth) {
        // The outer brace plus depth - 1 inner ones give exactly depth groups, so
        // richTextMaxGroupDepth reads and one more is refused.
        return "{\\rtf1 " + std::string(depth - 1, '{') + "x" + std::string(depth - 1, '}') + "}";
    };
    EXPECT_EQ(plainTextFromRtf(nested(richTextMaxGroupDepth)), "x");
    try {
        plainTextFromRtf(nested(richTextMaxGroupDepth + 1));
        FAIL() << "no failure";
    } catch (const RichTextError& e) {
        // The refusal must carry the user-facing message, not only the error type.
        EXPECT_STREQ(
            e.what(),
            "This RTF document is damaged or unreadable. Open it in a word processor and save a new copy first.");
    }
}

TEST(RtfRead, HugeParametersAndBinaryLengthsStayInBounds)
{
    // A \bin length far past the input stops at the input's end, leaving only the text read before
    // it.
    EXPECT_EQ(plainTextFromRtf("{\\rtf1 a\\bin99999999999999999999 }}}"), "a");
    // A negative \bin length skips nothing, so the b after it is kept.
    EXPECT_EQ(plainTextFromRtf("{\\rtf1 a\\bin-5 b}"), "ab");
    EXPECT_EQ(plainTextFromRtf("{\\rtf1\\uc99999999999 \\u65?bc}"), "A");
    // A 100-letter unknown control word is dropped along with its delimiting space.
    EXPECT_EQ(plainTextFromRtf("{\\rtf1 \\" + std::string(100, 'x') + " y}"), "y");
}

struct RoundTripCase {
    const char* name;
    std::string text;
    std::string readBack;

    friend void PrintTo(const RoundTripCase& row, std::ostream* out) { *out << row.name; }
};

class RtfRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RtfRoundTripTest, WriterOutputReadsBack)
{
    const std::string rtf = rtfFromPlainText(GetParam().text);
    // Every byte must be below 0x80, so all non-ASCII text has to go out as escapes.
    for (char c : rtf)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "RTF must be 7-bit";
    EXPECT_EQ(plainTextFromRtf(rtf), GetParam().readBack);
}

// The readBack column holds what the reader returns; it differs from the input where line ends are
// unified, separators become newlines, invalid UTF-8 becomes a replacement character and control
// characters vanish.
const RoundTripCase roundTripCases[] = {
    {"empty", "", ""},
    {"plain", "Hello world", "Hello world"},
    {"specials", "a\\b {c} \\par", "a\\b {c} \\par"},
    {"lines", "one\ntwo\n\nthree\n", "one\ntwo\n\nthree\n"},
    {"crlf", "one\r\ntwo\rthree", "one\ntwo\nthree"},
    {"tab", "a\tb", "a\tb"},
    {"nonAscii", "Relat\xC3\xB3rio \xE2\x9C\x93 \xE2\x88\x91 \xEF\xBF\xBF",
     "Relat\xC3\xB3rio \xE2\x9C\x93 \xE2\x88\x91 \xEF\xBF\xBF"},
    {"beyondBmp", "\xF0\x9F\x98\x80 \xF0\x90\x80\x80", "\xF0\x9F\x98\x80 \xF0\x90\x80\x80"},
    {"questionMarkAfterUnicode", "\xC3\xA9?", "\xC3\xA9?"},
    {"separators",
     "a\xE2\x80\xA8"
     "b\xE2\x80\xA9"
     "c",
     "a\nb\nc"},
    {"invalidUtf8",
     "a\xFF"
     "b",
     "a\xEF\xBF\xBD"
     "b"},
    {"controlCharacters",
     std::string("a\x01\x7F"
                 "b"),
     "ab"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RtfRoundTripTest, testing::ValuesIn(roundTripCases), test::RowName());

TEST(RtfWrite, EscapesAsExpected)
{
    const std::string rtf = rtfFromPlainText("\\{}\xC3\xA9\xF0\x9F\x98\x80\n");
    EXPECT_TRUE(rtf.starts_with("{\\rtf1")) << rtf;
    EXPECT_NE(rtf.find("\\\\\\{\\}\\u233?\\u-10179?\\u-8704?\\par"), std::string::npos) << rtf;
    EXPECT_TRUE(rtf.ends_with("}"));
}

using test::TempFolder;
using test::writeFile;

std::string word(std::uint32_t n)
{
    // Four bytes, lowest first: the little-endian form the flat layout uses for every number.
    return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF), static_cast<char>((n >> 16) & 0xFF),
            static_cast<char>(n >> 24)};
}

// The flat RTFD form of a package holding the given files.
std::string flatRtfd(const std::vector<std::pair<std::string, std::string>>& files)
{
    // Header is rtfd, the numbers 0 and 3, then the file count; with one file the count fills
    // bytes 12 to 15.
    std::string out = "rtfd" + word(0) + word(3) + word(static_cast<std::uint32_t>(files.size()));
    for (const auto& [name, contents] : files)
        out += word(static_cast<std::uint32_t>(name.size())) + name;
    for (const auto& [name, contents] : files)
        out += word(static_cast<std::uint32_t>(contents.size() + 8));
    for (const auto& [name, contents] : files)
        out += word(1) + word(static_cast<std::uint32_t>(contents.size())) + contents;
    return out;
}

// The attachment group and the \'ac placeholder after it are dropped, so this reads as Caf, the
// accented e, a space and a newline from \par.
const std::string packageRtf = "{\\rtf1\\ansi Caf\\'e9 {{\\NeXTGraphic p.png \\width20}\\'ac}\\par}";

TEST(Rtfd, PackageFolder)
{
    TempFolder tmp;
    // A non-ASCII package name with an extra dot must still work.
    const fs::path package = tmp.path() / "Relat\xC3\xB3rio.final.rtfd";
    fs::create_directory(package);
    writeFile(package / "TXT.rtf", packageRtf);
    // Only TXT.rtf is read; the image beside it does not change the text.
    writeFile(package / "p.png", "\x89PNG");
    EXPECT_EQ(plainTextFromRtfd(package), "Caf\xC3\xA9 \n");
}

TEST(Rtfd, FlatFileAndData)
{
    const std::string flat = flatRtfd({{"p.png", "\x89PNG"}, {"TXT.rtf", packageRtf}});
    EXPECT_EQ(plainTextFromFlatRtfd(flat), "Caf\xC3\xA9 \n");
    TempFolder tmp;
    writeFile(tmp.path() / "flat.rtfd", flat);
    EXPECT_EQ(plainTextFromRtfd(tmp.path() / "flat.rtfd"), "Caf\xC3\xA9 \n");
    // A .rtfd file holding plain RTF rather than flat data reads as RTF.
    writeFile(tmp.path() / "plain.rtfd", packageRtf);
    EXPECT_EQ(plainTextFromRtfd(tmp.path() / "plain.rtfd"), "Caf\xC3\xA9 \n");
}

TEST(Rtfd, RefusesBrokenPackages)
{
    TempFolder tmp;
    const fs::path empty = tmp.path() / "empty.rtfd";
    fs::create_directory(empty);
    EXPECT_THROW(plainTextFromRtfd(empty), RichTextError);

    const fs::path linked = tmp.path() / "linked.rtfd";
    fs::create_directory(linked);
    writeFile(tmp.path() / "elsewhere.rtf", packageRtf);
    // A TXT.rtf that is a symlink is refused even though its target is valid RTF.
    fs::create_symlink(tmp.path() / "elsewhere.rtf", linked / "TXT.rtf");
    EXPECT_THROW(plainTextFromRtfd(linked), RichTextError);

    const fs::path notRtf = tmp.path() / "notrtf.rtfd";
    fs::create_directory(notRtf);
    writeFile(notRtf / "TXT.rtf", "hello");
    try {
        plainTextFromRtfd(notRtf);
        FAIL() << "no failure";
    } catch (const RichTextError& e) {
        EXPECT_STREQ(
            e.what(),
            "This RTFD document is damaged or unreadable. Open it in a word processor and save a new copy first.");
    }

    // A missing path gives the filesystem's error, not RichTextError.
    EXPECT_THROW(plainTextFromRtfd(tmp.path() / "missing.rtfd"), std::system_error);
}

TEST(Rtfd, RefusesMalformedFlatData)
{
    const std::string good = flatRtfd({{"TXT.rtf", packageRtf}});
    std::string wrongNode = good;
    // Byte 8 is the low byte of the number 3 in the header; it becomes 4.
    wrongNode[8] = 4;
    std::string hugeCount = good;
    // The file count at bytes 12 to 15 claims 4,294,967,295 files.
    hugeCount.replace(12, 4, word(0xFFFFFFFF));
    std::string hugeEntry = good;
    // Offset 27 is 16 header bytes, 4 for the name length and 7 for TXT.rtf: the first file's size
    // word.
    hugeEntry.replace(16 + 4 + 7, 4, word(0xFFFFFFF0));
    const std::string cases[] = {
        "",        "rtfd",    good.substr(0, good.size() - 1),       wrongNode,
        hugeCount, hugeEntry, flatRtfd({{"other.rtf", packageRtf}}),
    };
    for (const std::string& data : cases)
        EXPECT_THROW(plainTextFromFlatRtfd(data), RichTextError) << testing::PrintToString(data);
}

// An independent reader (pandoc) reads the writer's output as the same text, so the two halves
// of this module cannot agree on a mistake.
TEST(RtfWrite, PandocReadsWriterOutput)
{
    TempFolder tmp;
    const fs::path file = tmp.path() / "out.rtf";
    // pandoc 2.17 also drops the text character that follows a \u fallback "?", so here each
    // non-ASCII character is followed by another \u or by \par.
    writeFile(file, rtfFromPlainText("a\\b {c} caf\xC3\xA9\xE2\x88\x91\nsecond"));
    const test::ProgramResult pandoc =
        test::runProgram({"pandoc", "--from=rtf", "--to=plain", "--wrap=none", file.string()});
    EXPECT_EQ(pandoc.err, "");
    // pandoc must print nothing on its error stream and give back the same text.
    EXPECT_EQ(pandoc.out, "a\\b {c} caf\xC3\xA9\xE2\x88\x91\n\nsecond\n");
}

} // namespace
} // namespace sorvane
