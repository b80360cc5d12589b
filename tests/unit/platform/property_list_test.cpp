/*
 * Tests the property-list reader on seed files written in binary and XML form, on binary lists
 * built byte by byte, and on a table of malformed inputs. corpusFile loads seed files, binaryPlist
 * lays out header, objects, offset table and trailer, and small helpers overwrite single bytes of
 * its output to break one field at a time. Well-formed cases walk the returned PropertyListValue
 * tree with is, find and the typed accessors. Each malformed row goes through readPropertyList and
 * must end in PropertyListError; the XML and binary readers are also called directly.
 */
#include "core/platform/property_list.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvane {
namespace {

using Kind = PropertyListValue::Kind;
using Bytes = std::vector<std::uint8_t>;

// Seed files of the property-list fuzz target, written by python3's plistlib.
Bytes corpusFile(const std::string& name)
{
    std::ifstream in(std::filesystem::path(SORVANE_PLIST_CORPUS) / name, std::ios::binary);
    // A file that cannot be opened throws runtime_error rather than giving empty bytes, so a
    // malformed row naming a missing seed fails its EXPECT_THROW for PropertyListError instead of
    // passing on an empty input.
    if (!in)
        throw std::runtime_error("missing corpus file " + name);
    // Reads the whole file in binary mode, with no newline translation, so binary lists keep every
    // byte.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes bytesOf(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

struct ClippingCase {
    const char* name;
    const char* file;

    friend void PrintTo(const ClippingCase& row, std::ostream* out) { *out << row.name; }
};

class ClippingTest : public testing::TestWithParam<ClippingCase> {};

// A text clipping: a dictionary whose "UTI-Data" dictionary holds the text kinds as data.
TEST_P(ClippingTest, Utf8AndRtfData)
{
    const PropertyListValue root = readPropertyList(corpusFile(GetParam().file));
    ASSERT_TRUE(root.is(Kind::dictionary));
    const PropertyListValue* uti = root.find("UTI-Data");
    ASSERT_NE(uti, nullptr);
    ASSERT_TRUE(uti->is(Kind::dictionary));
    const PropertyListValue* utf8 = uti->find("public.utf8-plain-text");
    ASSERT_NE(utf8, nullptr);
    // Text kinds come back as raw data bytes, compared byte for byte rather than as a decoded
    // string.
    EXPECT_EQ(utf8->data(), bytesOf("Hello, clipping \xE2\x9C\x93"));
    const PropertyListValue* rtf = uti->find("public.rtf");
    ASSERT_NE(rtf, nullptr);
    EXPECT_EQ(rtf->data(), bytesOf("{\\rtf1\\ansi\\ansicpg1252 Hello \\'93RTF\\'94\\par}"));
    // A key the dictionary lacks gives nullptr from find rather than throwing.
    EXPECT_EQ(uti->find("public.utf16-plain-text"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Formats, ClippingTest,
                         testing::Values(ClippingCase{"binary", "clipping_utf8_rtf.bplist"},
                                         ClippingCase{"xml", "clipping_utf8_rtf.plist"}),
                         test::RowName());

TEST(PropertyList, ClippingWithUtf16Data)
{
    const PropertyListValue root = readPropertyList(corpusFile("clipping_utf16.bplist"));
    const PropertyListValue* text = root.find("UTI-Data")->find("public.utf16-plain-text");
    ASSERT_NE(text, nullptr);
    // "Olá 😀" as UTF-16 little-endian without a byte-order mark.
    EXPECT_EQ(text->data(), (Bytes{'O', 0, 'l', 0, 0xE1, 0, ' ', 0, 0x3D, 0xD8, 0x00, 0xDE}));
}

class AllTypesTest : public testing::TestWithParam<const char*> {};

// Every value kind, read from the same dictionary written once as binary and once as XML.
TEST_P(AllTypesTest, Values)
{
    const PropertyListValue root = readPropertyList(corpusFile(GetParam()));
    ASSERT_TRUE(root.is(Kind::dictionary));
    // The 15 entries are exactly the keys checked below, so an extra or lost entry fails here.
    EXPECT_EQ(root.dictionary().size(), 15u);
    EXPECT_EQ(root.find("string")->string(), "Relat\xC3\xB3rio \xE2\x9C\x93 \xF0\x9F\x98\x80");
    EXPECT_EQ(root.find("ascii")->string(), "plain");
    EXPECT_EQ(root.find("data")->data(), (Bytes{0, 1, 2, 3, 4}));
    EXPECT_EQ(root.find("small")->integer(), 7);
    EXPECT_EQ(root.find("negative")->integer(), -2);
    EXPECT_EQ(root.find("medium")->integer(), 70000);
    // Both ends of the signed 64-bit range must survive, from the binary integer encoding and from
    // XML text alike.
    EXPECT_EQ(root.find("big")->integer(), INT64_MAX);
    EXPECT_EQ(root.find("min")->integer(), INT64_MIN);
    EXPECT_EQ(root.find("real")->real(), 2.5);
    EXPECT_TRUE(root.find("true")->boolean());
    EXPECT_FALSE(root.find("false")->boolean());
    EXPECT_EQ(root.find("date")->date().secondsSinceReferenceDate, 86400.0);
    // The expected array mixes an integer, a C string and a nested array, built through
    // PropertyListValue's conversions, and is then compared as a whole tree.
    const PropertyListValue::Array expectedArray{1, "two", PropertyListValue::Array{3.0}};
    EXPECT_EQ(*root.find("array"), PropertyListValue(expectedArray));
    EXPECT_TRUE(root.find("dict")->find("nested")->find("deeper")->array().empty());
    EXPECT_TRUE(root.find("empty")->dictionary().empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, AllTypesTest, testing::Values("types.bplist", "types.plist"), [](const auto& row) {
    // Names each instance after the format its file holds, so a failure report says binary or xml.
    return std::string(std::string_view(row.param).ends_with(".bplist") ? "binary" : "xml");
});

TEST(PropertyList, BinaryAndXmlReadTheSame)
{
    // Equality compares whole trees, so any difference between the two readers in kind, order or
    // value fails here.
    EXPECT_EQ(readPropertyList(corpusFile("types.bplist")), readPropertyList(corpusFile("types.plist")));
}

TEST(PropertyList, XmlTextDecoding)
{
    const PropertyListValue root = readPropertyList(corpusFile("entities.plist"));
    ASSERT_EQ(root.array().size(), 3u);
    EXPECT_EQ(root.array()[0].string(), "<&\xC3\xA9\xF0\x9F\x98\x80<raw>");
    EXPECT_EQ(root.array()[1].data(), Bytes{0xFF});
    EXPECT_EQ(root.array()[2].integer(), 16);
    // A CR LF pair inside a string reads back as a single LF.
    EXPECT_EQ(readXmlPropertyList("<plist><string>a\r\nb</string></plist>").string(), "a\nb");
    // A self-closing string element is an empty string, not an error.
    EXPECT_EQ(readXmlPropertyList("<string/>").string(), "");
}

// Builds a binary property list from raw object bytes: header, objects, offset table, trailer.
Bytes binaryPlist(const std::vector<Bytes>& objects, std::uint64_t top = 0, std::uint8_t refSize = 1)
{
    // The object bytes follow the 8-byte header, so the first object sits at offset 8.
    Bytes out = bytesOf("bplist00");
    std::vector<std::size_t> offsets;
    for (const Bytes& object : objects) {
        offsets.push_back(out.size());
        out.insert(out.end(), object.begin(), object.end());
    }
    // The offset table starts right after the last object; its position goes into the trailer's
    // last field.
    const std::uint64_t table = out.size();
    for (std::size_t offset : offsets) {
        // Each offset is written as two big-endian bytes, so the built list must stay under 65,536
        // bytes.
        out.push_back(static_cast<std::uint8_t>(offset >> 8));
        out.push_back(static_cast<std::uint8_t>(offset));
    }
    // The 32-byte trailer opens with six zero bytes, then the offset size and the reference size.
    out.insert(out.end(), 6, 0);
    out.push_back(2); // offset size
    out.push_back(refSize);
    // Object count, top object and table offset follow as three 8-byte big-endian numbers, which
    // is why withTrailerByte counts from the end: 26 back is the offset size, 17 back the object
    // count's lowest byte, 9 back the top object's lowest byte and 1 back the table offset's
    // lowest byte.
    for (std::uint64_t v : {std::uint64_t{objects.size()}, top, table})
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(v >> shift));
    return out;
}

TEST(PropertyList, HandBuiltBinaryReads)
{
    // {"k": [true, 1]} with two-byte object references.
    const Bytes plist = binaryPlist({{0xD1, 0, 1, 0, 2}, {0x51, 'k'}, {0xA2, 0, 3, 0, 4}, {0x09}, {0x10, 1}}, 0, 2);
    // Calls the binary reader directly, so the bytes are not first tested for XML.
    const PropertyListValue root = readBinaryPropertyList(plist);
    EXPECT_EQ(*root.find("k"), PropertyListValue(PropertyListValue::Array{true, 1}));
}

struct MalformedCase {
    const char* name;
    Bytes bytes;
    const char* corpusName = nullptr; // read from the corpus instead of `bytes`

    friend void PrintTo(const MalformedCase& row, std::ostream* out) { *out << row.name; }
};

class MalformedTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedTest, Throws)
{
    const MalformedCase& row = GetParam();
    // Rows naming a corpus file ignore their byte vector.
    const Bytes bytes = row.corpusName != nullptr ? corpusFile(row.corpusName) : row.bytes;
    // Only PropertyListError passes; any other exception or a normal return fails the row.
    EXPECT_THROW(readPropertyList(bytes), PropertyListError);
}

Bytes nestedArrays(std::size_t depth)
{
    std::vector<Bytes> objects;
    // Object i refers to object i + 1 by a two-byte reference, so depth objects chain into depth
    // levels, the root being object 0.
    for (std::size_t i = 0; i + 1 < depth; ++i)
        objects.push_back({0xA1, static_cast<std::uint8_t>((i + 1) >> 8), static_cast<std::uint8_t>(i + 1)});
    objects.push_back({0xA0});
    return binaryPlist(objects, 0, 2);
}

std::string repeated(std::string_view s, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// Two objects whose second offset points at the offset table itself; the root is that object.
Bytes offsetPastObjects()
{
    // With two one-byte objects at 8 and 9 the offset table starts at 10, which is the value of
    // table below.
    Bytes plist = binaryPlist({{0x09}, {0x09}});
    const std::size_t table = 8 + 2;
    // Index table + 3 is the low byte of the second offset; it is set to 10, the table's own
    // position.
    plist[table + 3] = static_cast<std::uint8_t>(table);
    // Nine bytes from the end is the low byte of the top field, which makes object 1 the root.
    plist[plist.size() - 9] = 1;
    return plist;
}

Bytes withTrailerByte(Bytes plist, std::size_t fromEnd, std::uint8_t value)
{
    // fromEnd counts back from the last byte: 1 is the last byte of the file.
    plist[plist.size() - fromEnd] = value;
    return plist;
}

Bytes exponentialSharing()
{
    // Each array holds its successor twice: 100 objects describe 2^99 values.
    std::vector<Bytes> objects;
    // A one-byte reference can reach every object, since there are only 100 of them.
    for (std::uint8_t i = 0; i < 99; ++i)
        objects.push_back({0xA2, static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(i + 1)});
    objects.push_back({0x09});
    return binaryPlist(objects);
}

// Each row breaks one rule: cycles direct and indirect, nesting one past propertyListMaxDepth,
// sharing that would expand past any size, references, root or offsets out of range, a zero offset
// size, counts too large to fit, non-string keys, unsupported objects, and XML with unknown names,
// broken structure, overflowing numbers, bad base64, dates or character references, trailing
// content or too deep a nesting.
const MalformedCase malformedCases[] = {
    {"empty", {}},
    {"notAPropertyList", bytesOf("hello")},
    {"otherBinaryVersion", bytesOf("bplist01" + std::string(40, '\0'))},
    {"tooShort", bytesOf("bplist00")},
    {"truncated", {}, "truncated.bplist"},
    {"unsignedBeyondInt64", {}, "uint64_max.bplist"},
    {"referenceCycle", binaryPlist({{0xA1, 0}})},
    {"indirectCycle", binaryPlist({{0xA1, 1}, {0xD1, 2, 0}, {0x51, 'k'}})},
    {"tooDeep", nestedArrays(propertyListMaxDepth + 1)},
    {"exponentialSharing", exponentialSharing()},
    {"referenceOutOfRange", binaryPlist({{0xA1, 7}})},
    {"rootOutOfRange", binaryPlist({{0x09}}, 1)},
    {"offsetTableOutsideFile", withTrailerByte(binaryPlist({{0x09}}), 1, 0xF0)},
    {"offsetSizeZero", withTrailerByte(binaryPlist({{0x09}}), 26, 0)},
    {"objectCountHuge", withTrailerByte(binaryPlist({{0x09}}), 17, 0x7F)},
    {"offsetPastObjects", offsetPastObjects()},
    {"dataCountOverflow", binaryPlist({{0x4F, 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}})},
    {"utf16CountOverflow", binaryPlist({{0x6F, 0x13, 0x80, 0, 0, 0, 0, 0, 0, 1}})},
    {"arrayCountOverflow", binaryPlist({{0xAF, 0x13, 0x20, 0, 0, 0, 0, 0, 0, 1}})},
    {"dictionaryCountOverflow", binaryPlist({{0xDF, 0x13, 0x80, 0, 0, 0, 0, 0, 0, 1}})},
    {"nonStringKey", binaryPlist({{0xD1, 1, 1}, {0x10, 1}})},
    {"uid", binaryPlist({{0x80, 1}})},
    {"nullObject", binaryPlist({{0x00}})},
    {"xmlUnknownElement", bytesOf("<plist><thing/></plist>")},
    {"xmlUnknownEntity", bytesOf("<plist><string>&nbsp;</string></plist>")},
    {"xmlInternalSubset", {}, "doctype_subset.plist"},
    {"xmlUnclosed", bytesOf("<plist><dict><key>a</key><string>b</string>")},
    {"xmlMismatchedEnd", bytesOf("<plist><array></dict></plist>")},
    {"xmlKeyWithoutValue", bytesOf("<plist><dict><key>a</key></dict></plist>")},
    {"xmlValueWithoutKey", bytesOf("<plist><dict><string>a</string></dict></plist>")},
    {"xmlIntegerOverflow", bytesOf("<plist><integer>9223372036854775808</integer></plist>")},
    {"xmlIntegerGarbage", bytesOf("<plist><integer>12a</integer></plist>")},
    {"xmlBadBase64", bytesOf("<plist><data>@@@@</data></plist>")},
    {"xmlLoneBase64Sextet", bytesOf("<plist><data>QUJDR</data></plist>")},
    {"xmlBadDate", bytesOf("<plist><date>2001-13-01T00:00:00Z</date></plist>")},
    {"xmlBadCharacterReference", bytesOf("<plist><string>&#xD800;</string></plist>")},
    {"xmlContentAfterRoot", bytesOf("<plist><true/></plist><plist/>")},
    {"xmlTooDeep", bytesOf("<plist>" + repeated("<array>", propertyListMaxDepth + 1))},
};

// Rows are named from their name field, so a failure names the broken rule.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedTest, testing::ValuesIn(malformedCases), test::RowName());

} // namespace
} // namespace sorvane
