/*
 * Checks that QuitController ends the application's event loop on each way a quit can arrive: a
 * direct request, POSIX signals and the application's Quit event. The controller is built with a
 * prepare callback that receives a completion function and returns whether the quit has to wait
 * for it; loopEnds runs the real event loop and reports whether it ended before a time limit.
 * Tests cover a quit while the settings window shows, a window refusing to close, and waiting for
 * a running job.
 */
#include "shell/tray/quit_controller.h"
#include "shell/windows/settings_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace sorvane {
namespace {

// Runs the event loop with `start` queued first; false when the loop did not end in time.
bool loopEnds(const std::function<void()>& start, int limitMs = 3000)
{
    // The start function is queued so it runs inside exec; the limit timer ends a loop that would
    // otherwise hang and marks the run as timed out.
    bool timedOut = false;
    QTimer::singleShot(0, start);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    limit.start(limitMs);
    QApplication::exec();
    return !timedOut;
}

// A window that refuses to close until told otherwise.
class StubbornWindow : public QWidget {
public:
    bool refuse = true;

protected:
    // Ignoring the close event while refuse is set makes the window veto the quit.
    void closeEvent(QCloseEvent* event) override { refuse ? event->ignore() : event->accept(); }
};

// The prepare callback returns false, so nothing is awaited; the palette staying hidden shows
// onDismiss did not run while quitting.
TEST(QuitController, QuitsWhileTheSettingsWindowIsShown)
{
    // Dismissing the settings window brings the palette back; quitting must not count as that.
    SettingsWindow settings;
    QWidget palette;
    settings.onDismiss = [&] { palette.show(); };
    settings.show();
    int prepared = 0;
    QuitController quit([&](std::function<void()>) {
        ++prepared;
        return false;
    });
    EXPECT_TRUE(loopEnds([&] { quit.request(); }));
    EXPECT_EQ(prepared, 1);
    EXPECT_FALSE(palette.isVisible());
}

TEST(QuitController, AQuitAWindowRefusedCanBeAskedAgain)
{
    StubbornWindow window;
    window.show();
    // No prepare callback; after the refused close is processed, quitting() must be false so the
    // second request is carried out.
    QuitController quit(nullptr);
    quit.request();
    QCoreApplication::processEvents();
    EXPECT_FALSE(quit.quitting()) << "the refused quit left the controller stuck";
    window.refuse = false;
    EXPECT_TRUE(loopEnds([&] { quit.request(); }));
}

TEST(QuitController, WaitsForTheRunningJobToReturn)
{
    std::function<void()> finishJob;
    // Returning true makes the quit wait until the stored done function runs.
    QuitController quit([&](std::function<void()> done) {
        finishJob = std::move(done);
        return true; // a job is being cancelled
    });
    bool jobFinished = false;
    std::optional<bool> finishedAtQuit;
    QMetaObject::Connection connection =
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { finishedAtQuit = jobFinished; });
    QTimer::singleShot(0, [&] { quit.request(); });
    QTimer::singleShot(100, [&] {
        // Another request while waiting changes nothing.
        quit.request();
        ASSERT_TRUE(finishJob);
        jobFinished = true;
        finishJob();
    });
    EXPECT_TRUE(loopEnds([] {}));
    // The connection is on qApp, which outlives the captured locals, so it is dropped before they
    // go.
    QObject::disconnect(connection);
    EXPECT_EQ(finishedAtQuit, std::optional<bool>(true)) << "the loop ended before the job had returned";
}

struct SignalRow {
    const char* name;
    int number;
};

void PrintTo(const SignalRow& row, std::ostream* out)
{
    *out << row.name;
}

class QuitSignals : public testing::TestWithParam<SignalRow> {};

TEST_P(QuitSignals, TakeTheSameWayAsTheMenu)
{
    int prepared = 0;
    QuitController quit([&](std::function<void()>) {
        ++prepared;
        return false;
    });
    quit.watchSignals();
    // The raised signal must end the loop through watchSignals and run the prepare callback
    // exactly once.
    EXPECT_TRUE(loopEnds([] { std::raise(GetParam().number); }));
    EXPECT_EQ(prepared, 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, QuitSignals,
                         testing::Values(SignalRow{"SIGTERM", SIGTERM}, SignalRow{"SIGINT", SIGINT},
                                         SignalRow{"SIGHUP", SIGHUP}),
                         [](const testing::TestParamInfo<SignalRow>& row) { return std::string(row.param.name); });

TEST(QuitController, TheSessionsQuitTakesTheSameWay)
{
    // The end of the desktop session arrives as the application's Quit event.
    int prepared = 0;
    QuitController quit([&](std::function<void()>) {
        ++prepared;
        return false;
    });
    EXPECT_TRUE(loopEnds([] { QCoreApplication::quit(); }));
    EXPECT_EQ(prepared, 1);
}

} // namespace
} // namespace sorvane
