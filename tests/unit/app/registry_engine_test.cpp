// The palette's table of native actions against the host's: the palette sends an action's id as a
// job's "action", so both tables must hold the same actions in the same order, for the same kind
// of file and the same number of files.

#include "app/registry/action_registry.h"
#include "core/engine/native_action.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane::test {
namespace {

TEST(ActionRegistry, HoldsTheHostsNativeActionsInItsOrder)
{
    const auto palette = app::registry::nativeActions();
    const auto host = sorvane::nativeActions();
    ASSERT_EQ(palette.size(), host.size());
    for (std::size_t i = 0; i < host.size(); ++i) {
        const app::ConversionAction& row = palette[i];
        const NativeAction& action = host[i];
        SCOPED_TRACE(action.id);
        EXPECT_EQ(row.id, action.id);
        EXPECT_EQ(row.sourceKind, std::string(inputKindName(action.input)));
        // An action of one file is offered for one file only; the others for up to 100.
        EXPECT_EQ(row.maxFiles, action.singleInput ? 1 : 100);
        EXPECT_GE(row.minFiles, 1);
        // Found by the id the host gives it.
        EXPECT_EQ(app::registry::findNativeAction(action.id), &row);
    }
}

} // namespace
} // namespace sorvane::test
