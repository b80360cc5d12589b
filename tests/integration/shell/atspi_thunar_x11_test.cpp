#include "shell/desktop/atspi/atspi_icon_locator.h"

#include "x11_session.h"

#include <QScreen>

namespace sorvane {
namespace {

using test::processUntil;

// Thunar showing a folder of 41 files in its list view, with the last one selected: in a
// depth-first walk from the first child its row comes after every other row's cells.
class ThunarListView : public testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 1; i <= 40; ++i)
            test::writeFile(temp_ / ("note " + std::to_string(100 + i) + ".txt"), "note\n");
        target_ = temp_ / "zz Relatório [final].pdf";
        test::writeFile(target_, "%PDF-1.4\n");
        thunar_ = std::make_unique<test::Child>(std::vector<std::string>{"thunar", target_.string()});
        X11Display display = test::qtDisplay();
        auto isThunar = [&] {
            auto active = display.activeWindow();
            auto classes = active ? display.windowClass(*active) : std::vector<std::string>{};
            return !classes.empty() && classes.back() == "Thunar";
        };
        ASSERT_TRUE(processUntil(isThunar, 30000)) << "Thunar did not come up in front";
        test::xdotool({"key", "ctrl+2"}); // the list view
        test::processFor(1500);
        process_ = thunar_->pid();
    }

    test::TempFolder temp_;
    std::filesystem::path target_;
    std::unique_ptr<test::Child> thunar_;
    std::int64_t process_ = 0;
};

TEST_F(ThunarListView, TheSelectedRowIsFoundEveryTimeWithinTheBudget)
{
    AtspiIconLocator locator; // the budgets the palette uses: 0.18 s, 250 elements, 0.05 s a call
    // The first search also connects to the accessibility bus.
    locator.locate(process_, target_);
    int found = 0;
    std::optional<ScreenRect> frame;
    for (int i = 0; i < 10; ++i)
        if (auto f = locator.locate(process_, target_)) {
            ++found;
            frame = f;
        }
    EXPECT_EQ(found, 10);
    ASSERT_TRUE(frame);
    // A row of the list, inside the screen.
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_GT(frame->height, 10);
    EXPECT_LT(frame->height, 60);
    EXPECT_TRUE(screen.contains(QPoint(int(frame->x + frame->width / 2), int(frame->y + frame->height / 2))));
    EXPECT_FALSE(locator.locate(process_, temp_ / "missing.pdf"));
}

} // namespace
} // namespace sorvane
