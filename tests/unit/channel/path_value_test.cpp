#include "channel/path_value.h"
#include "channel/standard_codec.h"

#include <gtest/gtest.h>

namespace sorvane::channel {
namespace {

TEST(PathValue, UnicodePathsStayTextAndOthersTravelAsTheSameBytes)
{
    struct Row {
        const char* name;
        std::string path;
        bool text;
    };
    const Row rows[] = {
        {"ascii with brackets", "/home/u/[a] *?%.pdf", true},    {"utf-8", "/home/u/Relat\xC3\xB3rio.pdf", true},
        {"latin-1 byte", "/home/u/bad\xff.pdf", false},          {"cut utf-8 sequence", "/home/u/\xC3.pdf", false},
        {"newline and leading dash", "/home/u/-a\nb.pdf", true},
    };
    for (const Row& row : rows) {
        Value value = pathValue(row.path);
        EXPECT_EQ(value.isText(), row.text) << row.name;
        // Through the wire codec and back, byte for byte.
        Value decoded = StandardCodec::decode(StandardCodec::encode(value));
        EXPECT_EQ(pathOf(decoded), row.path) << row.name;
    }
    EXPECT_FALSE(pathOf(Value(3)));
}

TEST(PathValue, DrawnTextReplacesOnlyTheBadBytes)
{
    EXPECT_EQ(displayText("bad\xff.pdf"), "bad\xEF\xBF\xBD.pdf");
    EXPECT_EQ(displayText("Relat\xC3\xB3rio \xE2\x82"), "Relat\xC3\xB3rio \xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(displayText("plain"), "plain");
}

} // namespace
} // namespace sorvane::channel
