// Paint time of one frame of the wheel at 200 % scale: the whole wheel (nine segments with one
// of them active, labels, utility row and name box) drawn into a 920 × 920 premultiplied ARGB
// image at device pixel ratio 2, as the window's backing store would be. Prints the median,
// the 95th percentile and the worst of FRAMES frames (default 300), in CPU time of
// the painting thread and in wall time.
#include "app/root/app_root.h"
#include "app/sorvane_app.h"
#include "app/wheel/radial_palette.h"
#include "channel/in_process_messenger.h"
#include "channel/method_channel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPainter>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace sorvane;

channel::Map pdf()
{
    return {{"path", "/home/user/Quarterly report 2024.pdf"},
            {"name", "Quarterly report 2024.pdf"},
            {"kind", "pdf"},
            {"detail", "25 pages \u00B7 1.2 MB"}};
}

// CPU time of this thread: on a machine shared with builds, wall time mostly measures waiting.
double threadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs the event loop for a while: the channel's messages and the animations need time, not turns.
void runEvents(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A HiDPI screen: the widgets draw for device pixel ratio 2.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;

    channel::InProcessMessenger messenger([](std::function<void()> task) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
    });
    channel::MethodChannel host(messenger.host(), "app.sorvane/bridge.v1");
    host.setMethodCallHandler([](const channel::MethodCall& call, channel::MethodReply reply) {
        if (call.method != "ready") {
            reply.success();
            return;
        }
        channel::Map tool{{"id", "tool.compress"}, {"title", "Compress PDF"}, {"available", true}};
        reply.success(channel::Map{{"version", 1},
                                   {"files", channel::List{pdf()}},
                                   {"message", ""},
                                   {"settings", channel::Map{}},
                                   {"formats", channel::List{}},
                                   {"tools", channel::List{tool}}});
    });
    std::unique_ptr<QWidget> view(sorvaneCreateAppView(messenger.app(), nullptr));
    view->resize(460, 460);
    view->show();
    runEvents(500);
    auto* wheel = view->findChild<app::RadialPalette*>();
    if (!wheel || wheel->entries().size() != 9) {
        std::fprintf(stderr, "wheel_paint_bench: the wheel did not come up with nine entries\n");
        return 1;
    }
    // One active segment, as while the pointer rests on it.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    wheel->handleKey(&right);
    runEvents(400);

    QImage frame(QSize(460, 460) * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2.0);
    std::vector<double> ms;
    std::vector<double> wallMs;
    for (int i = 0; i < frames + 10; ++i) {
        frame.fill(Qt::transparent);
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadMilliseconds();
        {
            QPainter painter(&frame);
            wheel->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        const double cpu = threadMilliseconds() - cpuStart;
        const double wall = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (i >= 10) { // the first frames warm caches
            ms.push_back(cpu);
            wallMs.push_back(wall);
        }
    }
    // WHEEL_FRAME=path keeps the last frame, to see what was measured.
    if (!qEnvironmentVariableIsEmpty("WHEEL_FRAME"))
        frame.save(qEnvironmentVariable("WHEEL_FRAME"));
    std::sort(ms.begin(), ms.end());
    std::sort(wallMs.begin(), wallMs.end());
    std::printf("wheel frame at 200%% (920 x 920 px, 9 entries, 1 active), %zu frames\n", ms.size());
    std::printf("  CPU time:  median %.2f ms, p95 %.2f ms, worst %.2f ms\n", ms[ms.size() / 2],
                ms[ms.size() * 95 / 100], ms.back());
    std::printf("  wall time: median %.2f ms, p95 %.2f ms (includes waiting for a busy machine)\n",
                wallMs[wallMs.size() / 2], wallMs[wallMs.size() * 95 / 100]);
    return 0;
}
