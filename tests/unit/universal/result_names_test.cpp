// The names results are placed under.
#include "core/engine/output_placement.h"
#include "core/universal/conversion_router.h"
#include "core/universal/result_placement.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane::universal {
namespace {

struct NameRow {
    const char* name;
    const char* output;
    const char* input;
    const char* placed;
};

// PrintTo lets gtest label each instantiated row, and any failure in it, by the row's name instead
// of dumping its raw fields.
void PrintTo(const NameRow& row, std::ostream* out)
{
    *out << row.name;
}

class FinalName : public ::testing::TestWithParam<NameRow> {};

TEST_P(FinalName, PutsTheInputsNameInPlaceOfResult)
{
    const NameRow& row = GetParam();
    // The output and the input sit in different folders, so each row shows only the base name
    // expected back. For example, "result-page-3.png" with "deck.pptx" gives "deck-page-3.png":
    // the input's stem replaces "result", and the output's suffix and extension are kept.
    EXPECT_EQ(finalName(std::string("/w/item-0/") + row.output, std::string("/home/u/") + row.input), row.placed);
}

// Input names with brackets, wildcards, percent signs, a leading dash, a newline, a colon or bytes
// that are not UTF-8 are carried over exactly as written. A compressed tar input loses both of its
// extensions, so "backup.tar.gz" becomes "backup.zip". An output whose stem is neither "result"
// nor "result-…" keeps its own name, and this holds even for "results.csv".
INSTANTIATE_TEST_SUITE_P(
    Rows, FinalName,
    ::testing::Values(NameRow{"Conversion", "result.pdf", "Report.docx", "Report.pdf"},
                      NameRow{"DoubleExtensionOutput", "result.tar.gz", "Report.zip", "Report.tar.gz"},
                      NameRow{"DoubleExtensionInput", "result.pdf", "Relatório.final.docx", "Relatório.final.pdf"},
                      NameRow{"CompressedTarInput", "result.zip", "backup.tar.gz", "backup.zip"},
                      NameRow{"UpperCaseTarInput", "result.zip", "backup.TAR.XZ", "backup.zip"},
                      NameRow{"ToolOutput", "result-compressed.pdf", "Report.pdf", "Report-compressed.pdf"},
                      NameRow{"PageOfARenderedDocument", "result-page-3.png", "deck.pptx", "deck-page-3.png"},
                      NameRow{"PartOfASplitClip", "result-part-001.mp4", "clip.mov", "clip-part-001.mp4"},
                      NameRow{"Brackets", "result-compressed.png", "photo [1].png", "photo [1]-compressed.png"},
                      NameRow{"Wildcards", "result.pdf", "cat?*.png", "cat?*.pdf"},
                      NameRow{"Percent", "result-part-001.mp4", "p%03d.mp4", "p%03d-part-001.mp4"},
                      NameRow{"LeadingDash", "result.png", "-rf.jpg", "-rf.png"},
                      NameRow{"NewlineAndColon", "result.png", "a\nb:c.jpg", "a\nb:c.png"},
                      NameRow{"NotUtf8", "result-metadata.json", "caf\xe9.png", "caf\xe9-metadata.json"},
                      NameRow{"HiddenInput", "result.pdf", ".notes.md", ".notes.pdf"},
                      NameRow{"NativeOutputKeepsItsName", "Report-page-1.png", "Report.pdf", "Report-page-1.png"},
                      NameRow{"ResultLikeWord", "results.csv", "Report.pdf", "results.csv"},
                      NameRow{"InputWithoutExtension", "result.zip", "backup", "backup.zip"}),
    test::RowName());

// The word after "result-" is not always a form of the tool's name: "visualize" writes "waveform"
// while "compress" writes "compressed".
TEST(ToolOutput, CarriesAWordThatReadsAfterTheInputsName)
{
    EXPECT_EQ(toolOutput("/w", "compress", "png"), "/w/result-compressed.png");
    EXPECT_EQ(toolOutput("/w", "trim", "mp4"), "/w/result-trimmed.mp4");
    EXPECT_EQ(toolOutput("/w", "visualize", "png"), "/w/result-waveform.png");
    EXPECT_EQ(toolOutput("/w", "metadata", "json"), "/w/result-metadata.json");
    EXPECT_EQ(toolOutput("/w", "snapshot", "png"), "/w/result-snapshot.png");
}

TEST(SplitName, KeepsTheTwoExtensionsOfACompressedTarTogether)
{
    auto parts = [](const char* name) {
        const NameParts p = splitName(name);
        return p.stem + "|" + p.extension;
    };
    EXPECT_EQ(parts("good.tar.gz"), "good|.tar.gz");
    // ".tar" is recognised in any letter case, and both extensions keep the case they were written
    // in.
    EXPECT_EQ(parts("Good.TAR.BZ2"), "Good|.TAR.BZ2");
    EXPECT_EQ(parts("good.tar"), "good|.tar");
    EXPECT_EQ(parts("notes.v2.pdf"), "notes.v2|.pdf");
    // With nothing before ".tar", only the last extension is split off, and ".tar" stays as the
    // stem.
    EXPECT_EQ(parts(".tar.gz"), ".tar|.gz");
    // A name without a dot gives the whole name as the stem and an empty extension.
    EXPECT_EQ(parts("README"), "README|");
}

TEST(ConversionOutput, IsResultAndTheTargetWithGzAsTarGz)
{
    EXPECT_EQ(conversionOutput("/w", "pdf"), "/w/result.pdf");
    // A target of "gz" is widened to ".tar.gz", so the result is a compressed tar and not a bare
    // gzip file.
    EXPECT_EQ(conversionOutput("/w", "gz"), "/w/result.tar.gz");
}

} // namespace
} // namespace sorvane::universal
