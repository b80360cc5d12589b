#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // On the X server of the private session (tests/e2e/x_session.sh), never offscreen.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
