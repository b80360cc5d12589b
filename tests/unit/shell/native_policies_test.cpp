#include "shell/native_policies.h"

#include <gtest/gtest.h>

namespace sorvane::NativePolicies {
namespace {

TEST(RadialFrame, StaysEightInsideTheVisibleArea)
{
    // An icon 100 points from the right edge: the wheel shifts left and no longer centres on it.
    ScreenRect icon{1440 - 100 - 32, 300, 64, 64};
    ScreenRect frame = radialFrame({0, 0}, {0, 0, 1440, 900}, 460, icon);
    EXPECT_EQ(frame, (ScreenRect{1440 - 8 - 460, 332 - 230, 460, 460}));
}

TEST(RadialFrame, DiameterShrinksToTheVisibleHeight)
{
    ScreenRect frame = radialFrame({500, 200}, {0, 0, 1440, 400}, 460, std::nullopt);
    EXPECT_EQ(frame.width, 384);
    EXPECT_EQ(frame.height, 384);
    EXPECT_EQ(frame.y, 8);
}

TEST(PaletteFrame, BesideThePointer)
{
    // Near the right edge a 380-wide panel opens 14 to the left, its top 24 above the pointer.
    EXPECT_EQ(paletteFrame({1400, 300}, {0, 0, 1440, 900}, 510, 380, std::nullopt),
              (ScreenRect{1400 - 380 - 14, 276, 380, 510}));
    EXPECT_EQ(paletteFrame({100, 300}, {0, 0, 1440, 900}, 510, 380, std::nullopt), (ScreenRect{114, 276, 380, 510}));
}

TEST(PaletteFrame, AroundTheFile)
{
    struct Row {
        const char* name;
        ScreenRect visible;
        ScreenRect file;
        ScreenRect expected;
    };
    const Row rows[] = {
        {"right of the file", {0, 0, 1440, 900}, {100, 100, 64, 64}, {176, 88, 380, 300}},
        {"left of the file", {0, 0, 1440, 900}, {1300, 100, 64, 64}, {1300 - 380 - 12, 88, 380, 300}},
        {"centred below", {0, 0, 420, 900}, {20, 100, 64, 64}, {12, 176, 380, 300}},
        {"centred above", {0, 0, 420, 800}, {20, 700, 64, 64}, {12, 700 - 300 - 12, 380, 300}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(paletteFrame({0, 0}, row.visible, 300, 380, row.file), row.expected) << row.name;
}

} // namespace
} // namespace sorvane::NativePolicies
