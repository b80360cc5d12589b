/*
 * Tests clippingText, which extracts the text from a text-clipping file, and
 * FileInspector::inspect on the same files. Each row builds an XML property list with a UTI-Data
 * dictionary whose entries are base64 data or plain strings, writes it under a .textClipping name,
 * and expects either the decoded text or an exact failure text. Whenever reading fails, inspection
 * must throw the same text. A last test checks the size cap on a large file.
 */
#include "core/base/conversion_failure.h"
#include "core/files/file_inspector.h"
#include "core/formats/clipping_text.h"
#include "support/fixtures.h"
#include "support/named_rows.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <ostream>

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Standard base64: each group of up to three bytes becomes a 24-bit chunk cut into four 6-bit
// indexes, and the missing bytes of a short last group become '='. For "M" (0x4D) the chunk is
// 0x4D0000, whose indexes 19 and 16 give "TQ", followed by "==".
std::string base64(std::string_view bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Each byte goes through unsigned char first so that values above 0x7F do not sign-extend
        // into the high bits of the chunk.
        std::uint32_t chunk = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            chunk |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            chunk |= static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(chunk >> 18) & 63];
        out += alphabet[(chunk >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[chunk & 63] : '=';
    }
    return out;
}

// One UTI-Data entry: kind becomes the key, and the bytes go into <data> as base64, or unencoded
// into <string> when asString is set.
struct Entry {
    std::string kind;
    std::string bytes;
    bool asString = false; // a <string> value rather than <data>
};

// An XML property list as a text clipping stores it: the text kinds under "UTI-Data".
std::string clipping(const std::vector<Entry>& entries)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\"><dict><key>UTI-Data</key><dict>\n";
    for (const auto& entry : entries) {
        xml += "<key>" + entry.kind + "</key>";
        xml += entry.asString ? "<string>" + entry.bytes + "</string>\n" : "<data>" + base64(entry.bytes) + "</data>\n";
    }
    return xml + "</dict></dict></plist>\n";
}

struct ClippingRow {
    const char* name;
    std::string content;
    std::string text;    // the clipping's text when it is readable
    std::string failure; // else the failure text

    friend void PrintTo(const ClippingRow& row, std::ostream* out) { *out << row.name; }
};

// An unreadable container gives legacyText; a readable one with no usable text gives noTextText.
const std::string legacyText =
    "This legacy or unsupported text clipping must first be saved as TXT in the file manager.";
const std::string noTextText = "No readable text was found in this clipping. Save it as TXT in the file manager first.";

class ClippingText : public testing::TestWithParam<ClippingRow> {};

TEST_P(ClippingText, ReadsTheFirstTextKind)
{
    const ClippingRow& row = GetParam();
    TempFolder folder;
    // The name has an accented letter and two dots, so reading is checked on a name that is not
    // plain ASCII and has more than one dot.
    const fs::path path = writeFile(folder / "Relatório.final.textClipping", row.content);
    try {
        const std::string text = clippingText(path);
        // A row that expects a failure but reads successfully fails here, showing the text it got.
        EXPECT_TRUE(row.failure.empty()) << "read: " << text;
        EXPECT_EQ(text, row.text);
        // A readable clipping must also pass inspection as a document.
        const FileInfo info = FileInspector::inspect(path);
        EXPECT_EQ(info.kind, "document");
        EXPECT_EQ(info.detail, "Text clipping · document");
    } catch (const ConversionFailure& failure) {
        EXPECT_EQ(failure.description(), row.failure);
        // Inspection must reject an unreadable clipping with the same text that reading gave.
        try {
            FileInspector::inspect(path);
            ADD_FAILURE() << "inspection accepted an unreadable clipping";
        } catch (const ConversionFailure& inspection) {
            EXPECT_EQ(inspection.description(), row.failure);
        }
    }
}

// The first entry that yields text wins: UTF-8 placed before RTF is chosen, and invalid UTF-8
// gives way to the next entry. RTF is reduced to its words, with \par becoming a line break, and
// RTF that is not RTF is read as UTF-8. UTF-16 without a BOM reads little-endian; with a BOM it
// follows the BOM. The s suffix keeps embedded zero bytes in the literals.
INSTANTIATE_TEST_SUITE_P(
    Rows, ClippingText,
    testing::Values(
        ClippingRow{"Utf8BeforeRtf",
                    clipping({{"public.rtf", "{\\rtf1\\ansi Rich words}"}, {"public.utf8-plain-text", "Olá plain"}}),
                    "Olá plain", ""},
        ClippingRow{"RtfOnly", clipping({{"public.rtf", "{\\rtf1\\ansi Rich words\\par}"}}), "Rich words\n", ""},
        ClippingRow{"RtfThatIsNotRtfReadsAsUtf8", clipping({{"public.rtf", "just text"}}), "just text", ""},
        ClippingRow{"Utf16WithoutBom", clipping({{"public.utf16-plain-text", "H\0i\0\xe9\0"s}}), "Hié", ""},
        ClippingRow{"Utf16BigEndianBom", clipping({{"public.utf16-external-plain-text", "\xfe\xff\0H\0i"s}}), "Hi", ""},
        ClippingRow{"MacRoman", clipping({{"com.apple.traditional-mac-plain-text", "caf\x8e"}}), "café", ""},
        ClippingRow{"StringValue", clipping({{"public.utf8-plain-text", "as string", true}}), "as string", ""},
        ClippingRow{"InvalidUtf8FallsThrough",
                    clipping({{"public.utf8-plain-text", "\xff\xfe"}, {"public.utf16-plain-text", "o\0k\0"s}}), "ok",
                    ""},
        ClippingRow{"ImageOnly", clipping({{"public.png", "\x89PNG"}}), "", noTextText},
        ClippingRow{"EmptyText", clipping({{"public.utf8-plain-text", ""}}), "", noTextText},
        ClippingRow{"NotAPropertyList", "Hello, I am plain text", "", legacyText},
        ClippingRow{
            "NoUtiData",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Other</key><string>x</string></dict></plist>", "",
            legacyText},
        ClippingRow{"EmptyFile", "", "", legacyText}),
    test::RowName());

// 16,777,217 is one byte over 16 MiB (16 × 1,048,576 = 16,777,216). The file starts with a valid,
// empty clipping, so only its size can cause the refusal, which uses the legacy text.
TEST(ClippingTextLimits, AboveSixteenMebibytesIsRefused)
{
    TempFolder folder;
    const fs::path path = makeSparseFile(folder / "big.textClipping", clipping({}), 16'777'217);
    try {
        clippingText(path);
        FAIL() << "an oversized clipping was read";
    } catch (const ConversionFailure& failure) {
        EXPECT_EQ(failure.description(), legacyText);
    }
}

} // namespace
} // namespace sorvane::test
