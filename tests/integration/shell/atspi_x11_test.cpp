#include "shell/desktop/atspi/atspi_icon_locator.h"

#include "x11_session.h"

#include <cstdlib>

namespace sorvane {
namespace {

using test::processUntil;

TEST(AtspiIconLocator, FindsTheSelectedIconInTheFileManagersAccessibilityTree)
{
    // The fake file manager is a Qt application: it exposes its items once accessibility is on.
    ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    test::TempFolder temp;
    std::filesystem::path file = temp / "Relatório.final.pdf";
    test::FakeFileManager fileManager(temp / "fm.log", {temp / "a.txt", file});
    ::unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    X11Display display = test::qtDisplay();
    auto active = display.activeWindow();
    ASSERT_TRUE(active);
    auto process = display.windowProcess(*active);
    ASSERT_TRUE(process);

    // Generous budgets: this machine runs other tests at the same time.
    AtspiIconLocator locator(AtspiIconLocator::Budgets{3000, 250, 1000});
    std::optional<ScreenRect> frame;
    ASSERT_TRUE(processUntil([&] { return (frame = locator.locate(*process, file)).has_value(); }, 15000))
        << "no frame for the selected icon";
    // The second icon of the grid: 120 points from the first, near the top left of the screen.
    EXPECT_GT(frame->x, 100);
    EXPECT_LT(frame->x, 260);
    EXPECT_LT(frame->y, 120);
    EXPECT_GT(frame->width, 0);
    EXPECT_LT(frame->width, 1000);
    EXPECT_LT(frame->height, 400);
    // A file that is not there is not found, and within the budget.
    EXPECT_FALSE(locator.locate(*process, temp / "missing.pdf"));
}

TEST(AtspiIconLocator, GivesNoFrameForAProcessWithoutAnAccessibleTree)
{
    AtspiIconLocator locator;
    EXPECT_FALSE(locator.locate(::getpid(), "/tmp/a.pdf"));
}

} // namespace
} // namespace sorvane
