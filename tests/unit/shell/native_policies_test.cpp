#include "shell/windows/native_policies.h"

#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <numbers>
#include <ostream>

namespace sorvane {

void PrintTo(const ScreenRect& r, std::ostream* out)
{
    *out << "{" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << "}";
}

namespace NativePolicies {
namespace {

// A 1440 x 900 screen whose visible frame leaves a 25-point bar at the top.
constexpr ScreenRect desktop{0, 25, 1440, 875};

struct FrameRow {
    const char* name;
    ScreenPoint pointer;
    ScreenRect visible;
    std::optional<ScreenRect> file;
    ScreenRect expected;
};

void PrintTo(const FrameRow& row, std::ostream* out)
{
    *out << row.name;
}

class RadialFrameTable : public testing::TestWithParam<FrameRow> {};

TEST_P(RadialFrameTable, PlacesTheWheel)
{
    const FrameRow& row = GetParam();
    EXPECT_EQ(radialFrame(row.pointer, row.visible, 460, row.file), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RadialFrameTable,
    testing::Values(
        FrameRow{"centred_on_the_pointer", {700, 500}, desktop, std::nullopt, {470, 270, 460, 460}},
        FrameRow{"centred_on_the_file_not_the_pointer",
                 {10, 890},
                 desktop,
                 ScreenRect{600, 536, 64, 64},
                 {402, 338, 460, 460}},
        // An icon 100 from the right edge: shifted left to stay 8 inside; no longer centred on it.
        FrameRow{"icon_near_the_right_edge",
                 {0, 900},
                 desktop,
                 ScreenRect{1440 - 100 - 32, 536, 64, 64},
                 {1440 - 8 - 460, 338, 460, 460}},
        FrameRow{"pointer_near_the_bottom_left_corner", {20, 880}, desktop, std::nullopt, {8, 900 - 8 - 460, 460, 460}},
        FrameRow{"pointer_near_the_top", {700, 30}, desktop, std::nullopt, {470, 25 + 8, 460, 460}},
        // A visible frame 400 high: the diameter becomes 400 - 16.
        FrameRow{"short_screen", {500, 700}, {0, 500, 1440, 400}, std::nullopt, {308, 508, 384, 384}},
        FrameRow{"visible_frame_not_at_the_origin",
                 {1500, 500},
                 {1440, 100, 1280, 700},
                 std::nullopt,
                 {1448, 270, 460, 460}},
        // The top edge wins when not even the inset fits.
        FrameRow{"no_room_at_all_keeps_one_point", {5, 895}, {0, 890, 10, 10}, std::nullopt, {8, 898, 1, 1}}),
    test::RowName());

class PaletteFrameTable : public testing::TestWithParam<FrameRow> {};

TEST_P(PaletteFrameTable, PlacesThePanel)
{
    const FrameRow& row = GetParam();
    EXPECT_EQ(paletteFrame(row.pointer, row.visible, 510, 380, row.file), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PaletteFrameTable,
    testing::Values(
        // Without a file: top edge 24 above the pointer, 14 to its right.
        FrameRow{"right_of_the_pointer", {300, 200}, desktop, std::nullopt, {314, 200 - 24, 380, 510}},
        // Near the right edge a 380-wide panel opens 14 to the left, its top still 24 above.
        FrameRow{"left_of_the_pointer_near_the_right_edge",
                 {1300, 200},
                 desktop,
                 std::nullopt,
                 {1300 - 380 - 14, 176, 380, 510}},
        FrameRow{"pointer_low_on_the_screen_is_clamped_up",
                 {300, 800},
                 desktop,
                 std::nullopt,
                 {314, 900 - 12 - 510, 380, 510}},
        // With a file: right of it, 12 away, top 12 above the file's top.
        FrameRow{"right_of_the_file", {0, 0}, desktop, ScreenRect{100, 336, 64, 64}, {176, 336 - 12, 380, 510}},
        FrameRow{"left_of_the_file_near_the_right_edge",
                 {0, 0},
                 desktop,
                 ScreenRect{1200, 336, 64, 64},
                 {1200 - 380 - 12, 324, 380, 510}},
        // Too narrow on both sides: centred on the file and below it, 12 away.
        FrameRow{"centred_below_the_file",
                 {0, 0},
                 {0, 25, 420, 875},
                 ScreenRect{178, 236, 64, 64},
                 {20, 236 + 64 + 12, 380, 510}},
        // ...or above it when there is no room below.
        FrameRow{"centred_above_the_file",
                 {0, 0},
                 {0, 25, 420, 875},
                 ScreenRect{178, 636, 64, 64},
                 {20, 636 - 12 - 510, 380, 510}},
        FrameRow{"centred_on_a_file_at_the_left_edge_is_clamped",
                 {0, 0},
                 {0, 25, 420, 875},
                 ScreenRect{0, 260, 40, 40},
                 {12, 312, 380, 510}},
        FrameRow{"panel_larger_than_the_area_shrinks_to_it",
                 {100, 800},
                 {0, 500, 300, 400},
                 std::nullopt,
                 {12, 512, 276, 376}}),
    test::RowName());

// A point of the view, in its coordinates (y downward, as the UI draws).
bool reacts(const QPainterPath& path, Size /*size*/, double x, double y)
{
    return path.contains(QPointF(x, y));
}

TEST(WheelMaterialPath, HoldsTheSegmentsTheNameBoxAndTheButtons)
{
    Size size{460, 460};
    QPainterPath path = wheelMaterialPath(size, 8);
    double c = 230;
    double R = 230 - 14;
    double r = 0.218 * 460;
    double ring = (R + r) / 2;
    // Entry 0 straight up, entry 2 straight right (y downward), on the ring.
    EXPECT_TRUE(reacts(path, size, c, c - ring));
    EXPECT_TRUE(reacts(path, size, c + ring, c));
    // The gap between two neighbours, at entry boundaries (every 45 degrees from 22.5).
    double gap = -std::numbers::pi / 2 + std::numbers::pi / 8;
    EXPECT_FALSE(reacts(path, size, c + ring * std::cos(gap), c + ring * std::sin(gap)));
    // Outside the outer radius and inside the inner one, away from the boxes: transparent.
    EXPECT_FALSE(reacts(path, size, c, c - R - 4));
    EXPECT_FALSE(reacts(path, size, 10, 10));
    EXPECT_FALSE(reacts(path, size, c - 60, c));
    // The name box (144 x 40 at c + (-72, 28)) and the four 24-point buttons at c.y - 73.
    EXPECT_TRUE(reacts(path, size, c, c + 48));
    for (double left : {-57.0, -27.0, 3.0, 33.0})
        EXPECT_TRUE(reacts(path, size, c + left + 12, c - 73 + 12)) << left;
    EXPECT_FALSE(reacts(path, size, c - 57 + 27, c - 73 + 12)) << "between two buttons";
}

TEST(WheelMaterialPath, OneEntrySpansTheRingButItsGap)
{
    Size size{460, 460};
    QPainterPath path = wheelMaterialPath(size, 1);
    double ring = (216 + 0.218 * 460) / 2;
    // The segment is centred straight up, so its one 0.035-radian gap is straight down.
    EXPECT_TRUE(reacts(path, size, 230, 230 - ring)) << "up";
    EXPECT_TRUE(reacts(path, size, 230 - ring, 230)) << "left";
    EXPECT_TRUE(reacts(path, size, 230 + ring, 230)) << "right";
    EXPECT_FALSE(reacts(path, size, 230, 230 + ring)) << "the gap, straight down";
}

TEST(WheelMaterialPath, IsEmptyWithoutEntries)
{
    EXPECT_TRUE(wheelMaterialPath({460, 460}, 0).isEmpty());
    EXPECT_TRUE(wheelMaterialPath({460, 460}, -3).isEmpty());
}

TEST(WheelMaterialPath, CentresInANonSquareView)
{
    Size size{600, 460};
    QPainterPath path = wheelMaterialPath(size, 4);
    // The side is the smaller dimension; the wheel sits in the middle of the wider view.
    EXPECT_TRUE(reacts(path, size, 300, 230 - 150));
    EXPECT_FALSE(reacts(path, size, 60, 230));
}

struct GestureRow {
    const char* name;
    std::vector<std::string> classes;
    bool shift;
    bool secondary;
    bool offered;
};

void PrintTo(const GestureRow& row, std::ostream* out)
{
    *out << row.name;
}

class GestureTable : public testing::TestWithParam<GestureRow> {};

TEST_P(GestureTable, OffersThePaletteOnlyForShiftRightClickInAFileManager)
{
    const GestureRow& row = GetParam();
    EXPECT_EQ(shouldOfferPointerPalette(row.classes, row.shift, row.secondary), row.offered);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GestureTable,
    testing::Values(GestureRow{"nautilus", {"org.gnome.Nautilus", "Org.gnome.Nautilus"}, true, true, true},
                    GestureRow{"thunar_by_class", {"thunar", "Thunar"}, true, true, true},
                    GestureRow{"letter_case_ignored", {"DOLPHIN"}, true, true, true},
                    GestureRow{"pcmanfm_qt", {"pcmanfm-qt"}, true, true, true},
                    GestureRow{"caja_and_nemo", {"x", "Caja"}, true, true, true},
                    GestureRow{"another_application", {"firefox", "Firefox"}, true, true, false},
                    GestureRow{"without_shift", {"nemo"}, false, true, false},
                    GestureRow{"without_the_secondary_button", {"nemo"}, true, false, false},
                    GestureRow{"no_active_window", {}, true, true, false}),
    test::RowName());

} // namespace
} // namespace NativePolicies
} // namespace sorvane
