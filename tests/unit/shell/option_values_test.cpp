// Options read against the declared fields of native actions and catalog capabilities: kinds,
// bounds, text that stays text, and page numbers counted from 1.

#include "core/engine/native_action.h"
#include "core/universal/capability_catalog.h"
#include "shell/cli/option_values.h"
#include "shell/cli/usage_error.h"

#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <ostream>

namespace sorvane {
namespace {

// The option fields of a catalog conversion of an image and of a PDF, as the catalog declares them.
std::vector<OptionField> catalogFields()
{
    return std::vector<OptionField>{
        CapabilityCatalog::formats({FileInfo{"/tmp/a.png", "image", ""}}).front().fields.front(),
        CapabilityCatalog::formats({FileInfo{"/tmp/a.pdf", "pdf", ""}}).front().fields.front(),
        CapabilityCatalog::field("color", "Color (#RRGGBB)", "#FFFFFF", "text"),
    };
}

std::vector<OptionField> fieldsFor(const std::string& action)
{
    if (action == "catalog")
        return catalogFields();
    return findNativeAction(action)->options;
}

struct OptionRow {
    const char* name;
    std::string action;
    std::string key;
    std::string value;
    channel::Value expected{}; // null when a usage error is expected
    std::string error{};

    friend void PrintTo(const OptionRow& row, std::ostream* out) { *out << row.name; }
};

channel::List indexes(std::initializer_list<std::int64_t> values)
{
    channel::List list;
    for (auto value : values)
        list.emplace_back(value);
    return list;
}

const OptionRow optionRows[] = {
    {"RangeStaysText", "split_pdf", "range", "3", channel::Value("3")},
    {"RangeWithSpacesStaysText", "split_pdf", "range", " 1-3, 5", channel::Value(" 1-3, 5")},
    {"IntegerInBounds", "resize", "maxDimension", "800", channel::Value(std::int64_t{800})},
    {"IntegerOfAnotherKind",
     "resize",
     "maxDimension",
     "abc",
     {},
     "option maxDimension expects an integer from 16 to 16384, not 'abc'"},
    {"IntegerThatIsNotWhole",
     "resize",
     "maxDimension",
     "800.5",
     {},
     "option maxDimension expects an integer from 16 to 16384, not '800.5'"},
    {"IntegerBelowTheBounds",
     "resize",
     "maxDimension",
     "8",
     {},
     "option maxDimension expects an integer from 16 to 16384, not '8'"},
    {"NumberInBounds", "pdf_jpeg", "quality", "0.5", channel::Value(0.5)},
    {"WholeNumberIsANumber", "image_png", "quality", "1", channel::Value(1.0)},
    {"NumberOutOfBounds", "resize", "quality", "50", {}, "option quality expects a number from 0 to 1, not '50'"},
    {"NumberThatIsNotFinite", "resize", "quality", "nan", {}, "option quality expects a number from 0 to 1, not 'nan'"},
    {"EmptyNumber", "resize", "quality", "", {}, "option quality expects a number from 0 to 1, not ''"},
    {"UnknownKey", "resize", "colour", "red", {}, "unknown option colour (resize takes maxDimension, quality)"},
    {"ActionWithoutOptions",
     "images_pdf",
     "quality",
     "0.5",
     {},
     "unknown option quality (images_pdf takes no options)"},
    {"PagesCountFromOne", "edit_pdf", "pages", "3,1,2", indexes({2, 0, 1})},
    {"PagesInJsonForm", "edit_pdf", "pages", "[3, 1]", indexes({2, 0})},
    {"PageRanges", "edit_pdf", "pages", "2-4, 1", indexes({1, 2, 3, 0})},
    {"PageRangeCountingDown", "edit_pdf", "pages", "5-3", indexes({4, 3, 2})},
    {"PageZeroIsNotAPage",
     "edit_pdf",
     "pages",
     "0,1",
     {},
     "option pages expects a page list counted from 1, such as 3,1,2 or 1-3, not '0,1'"},
    {"PageBeyondAnyPdf",
     "edit_pdf",
     "pages",
     "1-100000000",
     {},
     "option pages expects a page list counted from 1, such as 3,1,2 or 1-3, not '1-100000000'"},
    {"EveryPageOfTheLargestPdf", "edit_pdf", "pages", "500-1", channel::Value([] {
         channel::List list;
         for (std::int64_t index = 499; index >= 0; --index)
             list.emplace_back(index);
         return list;
     }())},
    {"MorePagesThanAnyPdfHas",
     "edit_pdf",
     "pages",
     "1-500,1",
     {},
     "option pages expects a page list counted from 1, such as 3,1,2 or 1-3, not '1-500,1'"},
    {"PagesOfAnotherKind",
     "edit_pdf",
     "pages",
     "first",
     {},
     "option pages expects a page list counted from 1, such as 3,1,2 or 1-3, not 'first'"},
    {"RotationsCountFromOne", "edit_pdf", "rotations", "1:90,3:-90",
     channel::Value(channel::Map{{"0", std::int64_t{90}}, {"2", std::int64_t{-90}}})},
    {"RotationsInJsonForm", "edit_pdf", "rotations", "{\"2\": 180}",
     channel::Value(channel::Map{{"1", std::int64_t{180}}})},
    {"RotationsOfAnotherKind",
     "edit_pdf",
     "rotations",
     "1:right",
     {},
     "option rotations expects page rotations as page:degrees, pages counted from 1, such as 1:90,3:-90, not "
     "'1:right'"},
    {"RotationOfOnePageTwice",
     "edit_pdf",
     "rotations",
     "1:90,1:180",
     {},
     "option rotations expects page rotations as page:degrees, pages counted from 1, such as 1:90,3:-90, not "
     "'1:90,1:180'"},
    {"CatalogNumberInBounds", "catalog", "quality", "0.25", channel::Value(0.25)},
    {"CatalogNumberOutOfBounds",
     "catalog",
     "quality",
     "50",
     {},
     "option quality expects a number from 0.1 to 1, not '50'"},
    {"CatalogBoolean", "catalog", "ocr", "false", channel::Value(false)},
    {"CatalogBooleanOfAnotherKind", "catalog", "ocr", "maybe", {}, "option ocr expects true or false, not 'maybe'"},
    {"CatalogText", "catalog", "color", "#00FF00", channel::Value("#00FF00")},
    {"CatalogUnknownKey", "catalog", "speed", "2", {}, "unknown option speed (catalog takes quality, ocr, color)"},
};

class OptionTable : public testing::TestWithParam<OptionRow> {};

TEST_P(OptionTable, ReadsTheValueAsItsFieldDeclares)
{
    const OptionRow& row = GetParam();
    const std::vector<OptionArgument> given{{row.key, row.value}};
    if (row.error.empty()) {
        const channel::Map options = readOptions(row.action, fieldsFor(row.action), given);
        ASSERT_EQ(options.size(), 1u);
        EXPECT_EQ(options.at(row.key), row.expected);
        return;
    }
    try {
        readOptions(row.action, fieldsFor(row.action), given);
        FAIL() << "no usage error";
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()), row.error);
        EXPECT_EQ(e.command(), "run");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, OptionTable, testing::ValuesIn(optionRows), test::RowName());

TEST(OptionValues, NoOptionsGiveAnEmptyMap)
{
    EXPECT_TRUE(readOptions("pdf_png", fieldsFor("pdf_png"), {}).empty());
}

} // namespace
} // namespace sorvane
