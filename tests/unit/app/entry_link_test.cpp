// A host's view of libApp.so: one header, the shared library, nothing of the app's internals.
#include "app/sorvane_app.h"
#include "channel/in_process_messenger.h"
#include "channel/method_channel.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPainterPath>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(AppLibrary, EntryPointRunsThroughTheSharedLibrary)
{
    using namespace sorvane::channel;
    InProcessMessenger messenger([](std::function<void()> task) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
    });
    MethodChannel host(messenger.host(), "app.sorvane/bridge.v1");
    std::vector<std::string> calls;
    host.setMethodCallHandler([&calls](const MethodCall& call, MethodReply reply) {
        calls.push_back(call.method);
        if (call.method == "ready")
            reply.success(Map{{"version", 1},
                              {"files", List{}},
                              {"message", "Hello."},
                              {"settings", Map{}},
                              {"formats", List{}},
                              {"tools", List{}}});
        else
            reply.success();
    });
    std::unique_ptr<QWidget> view(sorvaneCreateAppView(messenger.app(), nullptr));
    ASSERT_NE(view, nullptr);
    QDeadlineTimer deadline(5000);
    while (calls.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The handshake, then the first report of the stage.
    EXPECT_EQ(calls, (std::vector<std::string>{"ready", "presentation"}));

    // The host reads where the view takes the pointer from a property of the view alone.
    view->resize(320, 300);
    view->show();
    QCoreApplication::processEvents();
    const QPainterPath shape = view->property(sorvaneInputShapeProperty).value<QPainterPath>();
    EXPECT_TRUE(shape.contains(QPointF(160, 150)));
    EXPECT_FALSE(shape.contains(QPointF(0.5, 0.5))); // the panel's rounded corner
}

} // namespace
