/*
 * Tests xml, which turns <, >, & and the double quote into entities. It keeps the apostrophe, tab,
 * line feed and combining marks, drops CR, other control characters and the listed non-characters,
 * and replaces invalid UTF-8 bytes.
 */
#include "core/formats/xml_escape.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane::UniversalFormats {
namespace {

struct EscapeRow {
    const char* name;
    std::string text;
    std::string escaped;

    friend void PrintTo(const EscapeRow& row, std::ostream* out) { *out << row.name; }
};

class XmlEscapeTest : public testing::TestWithParam<EscapeRow> {};

TEST_P(XmlEscapeTest, Escapes)
{
    EXPECT_EQ(xml(GetParam().text), GetParam().escaped);
}

// Entities already present are escaped again, so applying xml twice changes the text. The
// control-character row gives an explicit length of 5 so that the embedded NUL stays in the string
// instead of ending the literal.
INSTANTIATE_TEST_SUITE_P(
    UniversalFormats, XmlEscapeTest,
    testing::Values(EscapeRow{"LessThan", "a<b", "a&lt;b"}, EscapeRow{"AmpersandAndQuote", "&\"", "&amp;&quot;"},
                    EscapeRow{"AlreadyEscapedIsEscapedAgain", "&lt;>", "&amp;lt;&gt;"},
                    EscapeRow{"ApostropheStays", "it's", "it's"}, EscapeRow{"TabAndLineFeedKept", "a\tb\nc", "a\tb\nc"},
                    EscapeRow{"CrLfDropped", "a\r\nb", "ab"}, EscapeRow{"LoneCrDropped", "a\rb", "ab"},
                    EscapeRow{"OtherControlsDropped", std::string("a\x01\x1f\x00z", 5), "az"},
                    EscapeRow{"CombiningMarkStays", "e\xCC\x81<", "e\xCC\x81&lt;"},
                    EscapeRow{"NonCharactersDropped",
                              "a\xEF\xBF\xBE\xEF\xBF\xBF"
                              "b",
                              "ab"},
                    EscapeRow{"InvalidUtf8Replaced",
                              "a\xFF"
                              "b",
                              "a\xEF\xBF\xBD"
                              "b"},
                    EscapeRow{"Empty", "", ""}),
    test::RowName());

} // namespace
} // namespace sorvane::UniversalFormats
