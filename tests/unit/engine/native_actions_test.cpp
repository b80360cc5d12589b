// The native action table: its rows are complete and consistent, the catalog names only declared
// actions, and a handler reads only the options its row declares.

#include "core/base/cancellation_token.h"
#include "core/base/internal_error.h"
#include "core/engine/engine_job.h"
#include "core/engine/native_action.h"
#include "core/universal/capability_catalog.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sorvane {
namespace {

using channel::Map;

TEST(NativeActions, EveryRowHasAUniqueIdAndAHandler)
{
    std::set<std::string> ids;
    for (const NativeAction& action : nativeActions()) {
        // insert's second member is false when the id was already in the set, which flags a
        // duplicate.
        EXPECT_TRUE(ids.insert(action.id).second) << "declared twice: " << action.id;
        EXPECT_NE(action.run, nullptr) << action.id;
        EXPECT_GT(action.workLimit, 0) << action.id;
        // Comparing addresses checks that lookup returns the row stored in nativeActions(), not a
        // copy of it.
        EXPECT_EQ(findNativeAction(action.id), &action);
    }
    // An id that is not in the table, including the empty string, gives nullptr.
    EXPECT_EQ(findNativeAction("universal"), nullptr);
    EXPECT_EQ(findNativeAction(""), nullptr);
}

// A command line lists these defaults and checks values against them, so each must be a value of
// its option's kind and lie within its bounds.
TEST(NativeActions, DefaultsFitTheirKindsAndBounds)
{
    for (const NativeAction& action : nativeActions()) {
        std::set<std::string> keys;
        for (const OptionField& option : action.options) {
            const std::string name = action.id + "." + option.key;
            EXPECT_TRUE(keys.insert(option.key).second) << "declared twice: " << name;
            EXPECT_FALSE(option.label.empty()) << name;
            const channel::Value& value = option.defaultValue;
            switch (option.kind) {
            case OptionKind::integer:
                ASSERT_TRUE(value.isInt()) << name;
                // Integer defaults are compared as doubles, and a missing bound becomes ±1e18, so
                // only the bounds a row declares can fail the check.
                EXPECT_GE(static_cast<double>(value.asInt()), option.minimum.value_or(-1e18)) << name;
                EXPECT_LE(static_cast<double>(value.asInt()), option.maximum.value_or(1e18)) << name;
                break;
            case OptionKind::number:
                ASSERT_TRUE(value.isDouble()) << name;
                EXPECT_GE(value.asDouble(), option.minimum.value_or(-1e18)) << name;
                EXPECT_LE(value.asDouble(), option.maximum.value_or(1e18)) << name;
                break;
            case OptionKind::boolean:
                EXPECT_TRUE(value.isBool()) << name;
                break;
            case OptionKind::text:
                EXPECT_TRUE(value.isText()) << name;
                break;
            // Page list and page rotation options have no default value, so their default must be
            // null.
            case OptionKind::pageList:
            case OptionKind::pageRotations:
                EXPECT_TRUE(value.isNull()) << name;
                break;
            }
        }
    }
    // Spot check of one row: resize declares maxDimension as an integer from 16 to 16,384.
    const OptionField* bound = findNativeAction("resize")->option("maxDimension");
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(optionKindName(bound->kind), "integer");
    EXPECT_EQ(bound->minimum, 16);
    EXPECT_EQ(bound->maximum, 16'384);
}

TEST(NativeActions, EveryNativeActionTheCatalogOffersIsDeclared)
{
    // The PDF's name has non-ASCII letters and two dots, and the catalog is asked about one copy
    // and about two, so that tools offered for a single file and for several files are both
    // checked.
    const FileInfo pdf{"/tmp/Relatório.final.pdf", "pdf", "3 pages · PDF"};
    int offered = 0;
    for (const auto& files : {std::vector<FileInfo>{pdf}, std::vector<FileInfo>{pdf, pdf}}) {
        for (const FileCapability& capability : CapabilityCatalog::tools(files)) {
            if (!capability.nativeAction)
                continue;
            ++offered;
            const NativeAction* action = findNativeAction(*capability.nativeAction);
            ASSERT_NE(action, nullptr) << capability.id << " names " << *capability.nativeAction;
            EXPECT_EQ(action->input, InputKind::pdf) << capability.id;
        }
    }
    // This guards against the loop passing without checking anything when the catalog offers no
    // native actions.
    EXPECT_GT(offered, 0);
}

class JobOptions : public testing::Test {
protected:
    EngineJob jobOf(const char* action, const Map& options)
    {
        // The action name is dereferenced without a check, so tests must pass ids that exist in
        // the table.
        return EngineJob{*findNativeAction(action), inputs_, options, token_, progress_, workspace_};
    }

    test::TempFolder folder_;
    // folder_ is declared before workspace_, so it is built first and its path is valid here;
    // reordering the members would break this.
    JobWorkspace workspace_{folder_.path()};
    std::vector<std::filesystem::path> inputs_{"/tmp/photo.jpg"};
    CancellationToken token_;
    ProgressCallback progress_;
};

TEST_F(JobOptions, AbsentOrMistypedValuesReadAsTheDeclaredDefault)
{
    // An absent option reads as the declared default 1600, and so does a text value for an integer
    // option, while the double 800.0 is accepted as 800.
    EXPECT_EQ(jobOf("resize", {}).integer("maxDimension"), 1600);
    EXPECT_EQ(jobOf("resize", {{"maxDimension", "big"}}).integer("maxDimension"), 1600);
    EXPECT_EQ(jobOf("resize", {{"maxDimension", 800.0}}).integer("maxDimension"), 800);
    EXPECT_EQ(jobOf("image_jpeg", {}).number("quality"), 0.9);
    EXPECT_EQ(jobOf("split_pdf", {{"range", "2, 1"}}).text("range"), "2, 1");
    // A text value for the page list option reads as its null default, which gives an empty
    // optional.
    EXPECT_FALSE(jobOf("edit_pdf", {{"pages", "1"}}).pageList("pages").has_value());
}

TEST_F(JobOptions, ReadingAnUndeclaredOptionIsOurBug)
{
    // images_pdf declares no quality option, and maxDimension is an integer read as text; both
    // throw InternalError.
    EXPECT_THROW(jobOf("images_pdf", {{"quality", 0.5}}).number("quality"), InternalError);
    EXPECT_THROW(jobOf("resize", {}).text("maxDimension"), InternalError);
}

} // namespace
} // namespace sorvane
