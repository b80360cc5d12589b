// The names results are placed under.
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

void PrintTo(const NameRow& row, std::ostream* out)
{
    *out << row.name;
}

class FinalName : public ::testing::TestWithParam<NameRow> {};

TEST_P(FinalName, TakesTheInputsNameOnlyForResultOutputs)
{
    const NameRow& row = GetParam();
    EXPECT_EQ(finalName(std::string("/w/item-0/") + row.output, std::string("/home/u/") + row.input), row.placed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FinalName,
    ::testing::Values(NameRow{"Conversion", "result.pdf", "Report.docx", "Report.pdf"},
                      NameRow{"DoubleExtensionOutput", "result.tar.gz", "Report.zip", "Report.tar.gz"},
                      NameRow{"DoubleExtensionInput", "result.pdf", "Relatório.final.docx", "Relatório.final.pdf"},
                      NameRow{"ToolOutputKeepsItsName", "result-compressed.pdf", "Report.pdf", "result-compressed.pdf"},
                      NameRow{"NativeOutputKeepsItsName", "Report-page-1.png", "Report.pdf", "Report-page-1.png"},
                      NameRow{"InputWithoutExtension", "result.zip", "backup", "backup.zip"}),
    test::RowName());

TEST(ConversionOutput, IsResultAndTheTargetWithGzAsTarGz)
{
    EXPECT_EQ(conversionOutput("/w", "pdf"), "/w/result.pdf");
    EXPECT_EQ(conversionOutput("/w", "gz"), "/w/result.tar.gz");
}

} // namespace
} // namespace sorvane::universal
