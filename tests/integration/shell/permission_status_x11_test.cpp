#include "shell/desktop/desktop_permission_coordinator.h"
#include "shell/desktop/desktop_settings.h"

#include "x11_session.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace sorvane {
namespace {

bool busSaysEnabled()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")});
    QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

TEST(AccessibilityStatus, ReportsAnchoringAsAvailableWhenTheRegistryAnswers)
{
    // A fresh session: the accessibility bus starts on demand and its registry answers, while
    // the bus's IsEnabled flag, which nothing here has set, still reads false. File anchoring
    // works in such a session, so the settings must not call it "not allowed".
    DesktopSettings settings;
    DesktopPermissionCoordinator permissions(settings, [] { return false; });
    channel::Value state(permissions.state());
    ASSERT_FALSE(busSaysEnabled()) << "the session was expected to start with IsEnabled false";
    EXPECT_EQ(state["accessibility"], channel::Value(true));
}

} // namespace
} // namespace sorvane
