#include "shell/desktop/shell_texts.h"
#include "shell/desktop/x11/x11_pointer_gesture_service.h"
#include "shell/desktop/x11/x11_raw_input.h"
#include "shell/desktop/x11/x11_window_system.h"

#include "x11_session.h"

#include <QWidget>

namespace sorvane {
namespace {

using test::processUntil;
using test::xdotool;

class GestureFixture : public testing::Test {
protected:
    GestureFixture()
        : fileManager_(temp_ / "fm.log", {temp_ / "Relatório.final.pdf"}), rawInput_(X11RawInput::open()),
          windows_(std::make_shared<X11WindowSystem>(test::qtDisplay(), rawInput_)), gesture_(rawInput_, windows_)
    {
        gesture_.setOnTrigger([this] { ++fired_; });
    }

    // Right-clicks at the point, with Shift held or not; true when the gesture fired within
    // waitMs. Shift is released only after the press was seen, as a hand would hold it. A click
    // that should fire gets a long wait (a loaded machine is slow); one that should not, a short one.
    bool rightClick(int x, int y, bool shift, int waitMs = 800)
    {
        int before = fired_;
        xdotool({"mousemove", std::to_string(x), std::to_string(y)});
        if (shift)
            xdotool({"keydown", "shift"});
        xdotool({"click", "3"});
        bool fired = processUntil([&] { return fired_ > before; }, waitMs);
        if (shift)
            xdotool({"keyup", "shift"});
        return fired;
    }

    test::TempFolder temp_;
    test::FakeFileManager fileManager_;
    std::shared_ptr<X11RawInput> rawInput_;
    std::shared_ptr<X11WindowSystem> windows_;
    X11PointerGestureService gesture_;
    int fired_ = 0;
};

TEST_F(GestureFixture, ShiftRightClickInTheFileManagerOpensThePaletteAndStillReachesIt)
{
    ASSERT_TRUE(rawInput_) << "no XInput 2.2";
    EXPECT_EQ(gesture_.status(), texts::gestureOff);
    EXPECT_TRUE(gesture_.setEnabled(true));
    EXPECT_TRUE(gesture_.enabled());
    EXPECT_EQ(gesture_.status(), texts::gestureOn);
    EXPECT_TRUE(rightClick(300, 300, true, 5000));
    // Listen-only: the file manager got the same click (Qt's right button is 2).
    EXPECT_TRUE(processUntil([&] { return fileManager_.log().find("press 2 300 300 shift") != std::string::npos; }))
        << fileManager_.log();
    EXPECT_FALSE(rightClick(320, 300, false)) << "without Shift";
    EXPECT_TRUE(processUntil([&] { return fileManager_.log().find("press 2 320 300 -") != std::string::npos; }));
}

TEST_F(GestureFixture, NothingOutsideAFileManagerOrWhenOff)
{
    ASSERT_TRUE(gesture_.setEnabled(true));
    // Another application in front: a window of this test process.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    other.setGeometry(100, 100, 300, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(processUntil([&] {
        auto classes = test::FakeFileManager::activeClasses();
        return !classes.empty() && classes.back() != "Thunar";
    }));
    EXPECT_FALSE(rightClick(200, 200, true)) << "Shift + right click in another application";
    other.hide();
    gesture_.setEnabled(false);
    EXPECT_EQ(gesture_.status(), texts::gestureOff);
    EXPECT_FALSE(gesture_.enabled());
    EXPECT_FALSE(rightClick(700, 500, true)) << "the gesture is off";
}

} // namespace
} // namespace sorvane
