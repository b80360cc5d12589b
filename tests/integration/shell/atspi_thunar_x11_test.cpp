#include "shell/desktop/atspi/atspi_icon_locator.h"

#include "x11_session.h"

#include <QScreen>

namespace sorvane {
namespace {

using test::processUntil;

// Thunar showing a folder of 41 files with the last one selected, in the view it is told to open
// with (its settings' last view, set before it starts). In the list view, a depth-first walk from the first child
// comes to the file's row after every other row's cells.
class ThunarView : public testing::Test {
protected:
    void show(const std::string& view)
    {
        ASSERT_EQ(
            test::runProgram({"xfconf-query", "-c", "thunar", "-p", "/last-view", "-n", "-t", "string", "-s", view})
                .exit,
            0);
        for (int i = 1; i <= 40; ++i)
            test::writeFile(temp_ / ("note " + std::to_string(100 + i) + ".txt"), "note\n");
        target_ = temp_ / "zz Relatório [final].pdf";
        test::writeFile(target_, "%PDF-1.4\n");
        thunar_ = std::make_unique<test::Child>(std::vector<std::string>{"thunar", target_.string()});
        // This Thunar's own window in front, not the window of one that just ended.
        auto isThisThunar = [&] {
            test::ProgramResult run = test::runProgram({"xdotool", "getactivewindow", "getwindowpid"});
            return run.exit == 0 && run.out.find(std::to_string(thunar_->pid())) == 0;
        };
        ASSERT_TRUE(processUntil(isThisThunar, 30000)) << "Thunar did not come up in front";
        test::processFor(1500);
        process_ = thunar_->pid();
    }

    test::TempFolder temp_;
    std::filesystem::path target_;
    std::unique_ptr<test::Child> thunar_;
    std::int64_t process_ = 0;
};

class ThunarListView : public ThunarView {
protected:
    void SetUp() override { show("ThunarDetailsView"); }
};

class ThunarIconView : public ThunarView {
protected:
    void SetUp() override { show("ThunarIconView"); }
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
    EXPECT_EQ(locator.lastOutcome(), AtspiIconLocator::Outcome::found);
    EXPECT_FALSE(locator.locate(process_, temp_ / "missing.pdf"));
}

// Thunar's icon view paints its icons without an element for each: the search stops at the
// focused view instead of walking the window until the budget is spent. A budget far above the
// palette's shows that it is the view, not the clock, that ends the search.
TEST_F(ThunarIconView, TheSearchStopsAtAViewWithoutElements)
{
    AtspiIconLocator locator({.totalMs = 20000, .elements = 100000, .callMs = 2000});
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(locator.locate(process_, target_));
        EXPECT_EQ(locator.lastOutcome(), AtspiIconLocator::Outcome::viewWithoutElements) << "search " << i;
    }
}

} // namespace
} // namespace sorvane
