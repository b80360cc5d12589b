// The wire forms of the file model: an inspected file and an offered capability, as the channel
// carries them.

#include "core/files/file_capability.h"
#include "core/files/file_info.h"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

using channel::List;
using channel::Map;
using channel::Value;

// name is the text after the last slash, so the inner dot in Report.final.pdf stays part of it.
TEST(FileInfo, WireFormUsesTheLastPathComponent)
{
    FileInfo info{"/a/b/Report.final.pdf", "pdf", "12 pages · PDF"};
    EXPECT_EQ(Value(info.json()), Value(Map{{"path", "/a/b/Report.final.pdf"},
                                            {"name", "Report.final.pdf"},
                                            {"kind", "pdf"},
                                            {"detail", "12 pages · PDF"}}));
}

TEST(FileCapability, WireFormOfTenKeys)
{
    FileCapability format{"convert.gz", "TAR.GZ", "tar.gz", "Archive · local operation", {}, "", false, {}, {}};
    Map wire = format.json();
    EXPECT_EQ(wire.size(), 10u);
    EXPECT_EQ(wire["extension"], Value("tar.gz"));
    // available is derived rather than given: it is true here because the requirement is empty,
    // and false below where a requirement is set.
    EXPECT_EQ(wire["available"], Value(true));
    EXPECT_EQ(wire["requirement"], Value(""));
    // An absent native action is written as an empty string rather than left out, which keeps the
    // key count at ten.
    EXPECT_EQ(wire["nativeAction"], Value(""));
    EXPECT_EQ(wire["combined"], Value(false));
    EXPECT_EQ(wire["fields"], Value(List{}));

    FileCapability tool{
        "tool.split",
        "Split",
        "pdf",
        "Split pages · offline",
        "Install qpdf to use this.",
        "Large files take a while.",
        true,
        "split_pdf",
        {OptionField{.key = "range", .kind = OptionKind::text, .label = "Pages", .defaultValue = "1-3"},
         OptionField{.key = "quality", .kind = OptionKind::number, .label = "Quality (0.1–1)", .defaultValue = 0.9}}};
    Map toolWire = tool.json();
    EXPECT_EQ(toolWire["available"], Value(false));
    EXPECT_EQ(toolWire["requirement"], Value("Install qpdf to use this."));
    EXPECT_EQ(toolWire["nativeAction"], Value("split_pdf"));
    EXPECT_EQ(toolWire["combined"], Value(true));
    // Each option field becomes a map of key, label, default and type, where type is the name of
    // the option's kind.
    EXPECT_EQ(toolWire["fields"],
              Value(List{Map{{"key", "range"}, {"label", "Pages"}, {"default", "1-3"}, {"type", "text"}},
                         Map{{"key", "quality"}, {"label", "Quality (0.1–1)"}, {"default", 0.9}, {"type", "number"}}}));
    // The default 0.9 must stay a double on the wire and not become text or an integer.
    EXPECT_TRUE(toolWire["fields"].asList()[1]["default"].isDouble());
}

} // namespace
} // namespace sorvane
