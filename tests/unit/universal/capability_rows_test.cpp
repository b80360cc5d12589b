// Every row of the catalog holds together: it is offered for its kinds, its fields' defaults are
// values the engine accepts, it has a handler and the tools it or its routes need exist.
#include "core/tools/local_toolchain.h"
#include "core/universal/capability_catalog.h"
#include "core/universal/capability_rows.h"
#include "core/universal/conversion_router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace sorvane {
namespace {

using universal::CapabilityRow;
using universal::Selection;

// The paths do not exist and all end in .bin, so the offer can only follow the kind and the count.
std::vector<FileInfo> selection(const std::string& kind, std::size_t count)
{
    std::vector<FileInfo> files;
    for (std::size_t i = 0; i < count; ++i)
        files.push_back(FileInfo{"/nonexistent/file-" + std::to_string(i) + ".bin", kind, ""});
    return files;
}

// The id, extension and fields must all match one capability; matching the id alone could accept
// an entry built from another row.
bool offers(const std::vector<FileCapability>& offer, const CapabilityRow& row)
{
    return std::any_of(offer.begin(), offer.end(), [&](const FileCapability& capability) {
        return capability.id == row.id && capability.ext == row.ext && capability.fields == row.fields;
    });
}

// The selection counts tried for each row: one gives 1; several gives 2 and a large 100; any gives
// 1 and 2. The trailing return covers only values outside the enum, and then no count is tried.
std::vector<std::size_t> countsOf(Selection selection)
{
    switch (selection) {
    case Selection::one:
        return {1};
    case Selection::several:
        return {2, 100};
    case Selection::any:
        return {1, 2};
    }
    return {};
}

TEST(CapabilityRows, EveryRowIsOfferedForItsKindsAndItsSelections)
{
    // offeredRow must resolve the same id to a row with the same handler, so the offer and the
    // dispatch agree.
    for (const CapabilityRow& row : universal::capabilityRows()) {
        ASSERT_FALSE(row.kinds.empty()) << row.id;
        for (const std::string& kind : row.kinds) {
            for (std::size_t count : countsOf(row.selection)) {
                const auto files = selection(kind, count);
                const auto offer =
                    row.isConversion() ? CapabilityCatalog::formats(files) : CapabilityCatalog::tools(files);
                EXPECT_TRUE(offers(offer, row)) << row.id << " for " << count << " " << kind;
                const auto offered = CapabilityCatalog::offeredRow(files, row.id);
                ASSERT_TRUE(offered) << row.id;
                EXPECT_EQ(offered->handler, row.handler) << row.id << " for " << kind;
            }
            // Only the tools list is checked here, because a one-file row must disappear once two
            // files are selected.
            if (row.selection == Selection::one) {
                EXPECT_FALSE(offers(CapabilityCatalog::tools(selection(kind, 2)), row)) << row.id << " " << kind;
            }
        }
    }
}

// Combined rows must accept more than one file, and rows with a native action never set combined.
TEST(CapabilityRows, EveryRowHasAHandlerATitleAndAnExtension)
{
    for (const CapabilityRow& row : universal::capabilityRows()) {
        EXPECT_NE(row.handler, nullptr) << row.id;
        EXPECT_FALSE(row.title.empty()) << row.id;
        EXPECT_FALSE(row.ext.empty()) << row.id;
        EXPECT_TRUE(row.id.starts_with("convert.") || row.id.starts_with("tool.")) << row.id;
        EXPECT_FALSE(row.name().empty()) << row.id;
        // A native tool is started as its native action; combining it is the native engine's work.
        if (row.nativeAction) {
            EXPECT_FALSE(row.combined) << row.id;
        }
        if (row.combined) {
            EXPECT_NE(row.selection, Selection::one) << row.id;
        }
    }
}

TEST(CapabilityRows, NoKindHasOneIdTwiceForTheSameSelection)
{
    // ids collects formats and tools together, so an id repeated across both lists also fails;
    // insert's second member is false on a duplicate.
    for (const std::string& kind : CapabilityCatalog::kinds()) {
        for (std::size_t count : {std::size_t{1}, std::size_t{2}}) {
            const auto files = selection(kind, count);
            std::set<std::string> ids;
            for (const auto& capability : CapabilityCatalog::formats(files))
                EXPECT_TRUE(ids.insert(capability.id).second) << capability.id << " " << kind;
            for (const auto& capability : CapabilityCatalog::tools(files))
                EXPECT_TRUE(ids.insert(capability.id).second) << capability.id << " " << kind;
        }
    }
}

TEST(CapabilityRows, EveryFieldsDefaultLiesWithinItsBoundsAndHasItsType)
{
    for (const CapabilityRow& row : universal::capabilityRows()) {
        for (const OptionField& field : row.fields) {
            const std::string where = row.id + " " + field.key;
            EXPECT_FALSE(field.label.empty()) << where;
            if (field.kind == OptionKind::number) {
                // An int default is widened to double so one inclusive minimum-to-maximum check
                // covers both number types; bool and text defaults must have no bounds.
                ASSERT_TRUE(field.defaultValue.isInt() || field.defaultValue.isDouble()) << where;
                const double value = field.defaultValue.isInt() ? static_cast<double>(field.defaultValue.asInt())
                                                                : field.defaultValue.asDouble();
                ASSERT_TRUE(field.minimum && field.maximum) << where << ": the engine bounds every number";
                EXPECT_LE(*field.minimum, value) << where;
                EXPECT_GE(*field.maximum, value) << where;
            } else if (field.kind == OptionKind::boolean) {
                EXPECT_TRUE(field.defaultValue.isBool()) << where;
                EXPECT_FALSE(field.minimum || field.maximum) << where;
            } else {
                EXPECT_EQ(field.kind, OptionKind::text) << where;
                EXPECT_TRUE(field.defaultValue.isText()) << where;
                EXPECT_FALSE(field.minimum || field.maximum) << where;
            }
        }
    }
}

// A tool that is named but not installed would make its capability unavailable everywhere; the
// tests run where every tool is installed.
TEST(CapabilityRows, EveryRequiredToolIsALocalToolThatIsFound)
{
    // Combines routed tools with every row's own tools; a name repeated across rows is looked up
    // again, which is harmless. The non-empty assertion keeps the loop from passing with nothing
    // to check.
    std::vector<std::string> tools = universal::routedTools();
    for (const CapabilityRow& row : universal::capabilityRows())
        tools.insert(tools.end(), row.tools.begin(), row.tools.end());
    ASSERT_FALSE(tools.empty());
    for (const std::string& tool : tools)
        EXPECT_TRUE(LocalToolchain::find(tool)) << tool;
}

} // namespace
} // namespace sorvane
