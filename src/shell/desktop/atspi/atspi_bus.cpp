/*
 * Reaches the AT-SPI accessibility bus and makes blocking calls on its objects, all under one time
 * budget. AtspiBus asks the session bus's org.a11y.Bus for the bus address, opens a connection
 * under name_, and reuses it until destruction. AtspiCalls sends every request through call, which
 * limits each wait to the smaller of the per-call limit and the time left in the total. The
 * helpers read object references, properties, state, role, extents, children and selection from
 * the replies. A failed, timed-out or empty reply gives nullopt, an empty list or an invalid
 * QVariant.
 */
#include "shell/desktop/atspi/atspi_bus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>

#include <algorithm>

namespace sorvane {

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString selectionInterface = QStringLiteral("org.a11y.atspi.Selection");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
constexpr int maxChildren = 100;

// Reads an AT-SPI object reference, (so).
AtspiElement element(const QVariant& value)
{
    AtspiElement out;
    QDBusObjectPath path;
    const auto argument = value.value<QDBusArgument>();
    argument.beginStructure();
    // The reply holds a struct of a bus name and an object path, read in that order.
    argument >> out.service >> path;
    argument.endStructure();
    out.path = path.path();
    return out;
}

// Reads an AT-SPI object reference list, a(so).
std::vector<AtspiElement> elements(const QVariant& value)
{
    std::vector<AtspiElement> out;
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        out.push_back({service, path.path()});
    }
    argument.endArray();
    return out;
}

// The bus daemon itself. GetConnectionUnixProcessID is asked of it to map a bus name to a process.
const AtspiElement busDaemon{QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")};

} // namespace

AtspiBus::~AtspiBus()
{
    // Only a connection that reached the bus was kept under name_, so only that one is removed.
    if (connected_)
        QDBusConnection::disconnectFromBus(name_);
}

std::optional<QDBusConnection> AtspiBus::connection(int callMs)
{
    // Once connected, the named connection is found again by name, with no new address lookup.
    if (connected_)
        return QDBusConnection(name_);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, callMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QDBusConnection connection = QDBusConnection::connectToBus(reply.arguments().front().toString(), name_);
    if (!connection.isConnected()) {
        // Removes the failed connection kept under name_, so a later call starts over instead of
        // finding a dead connection.
        QDBusConnection::disconnectFromBus(name_);
        return std::nullopt;
    }
    connected_ = true;
    return connection;
}

AtspiCalls::AtspiCalls(QDBusConnection bus, int totalMs, int callMs)
    : bus_(std::move(bus)), totalMs_(totalMs), callMs_(callMs)
{
    clock_.start();
}

std::optional<QVariantList> AtspiCalls::call(const AtspiElement& e, const QString& interface, const QString& method,
                                             const QVariantList& arguments)
{
    // When no budget is left, no message is sent at all.
    if (!timeLeft())
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(e.service, e.path, interface, method);
    message.setArguments(arguments);
    // With callMs 500, totalMs 2000 and 1800 ms gone, the wait is 200 ms. The floor of 1 keeps the
    // timeout positive when the budget is nearly spent.
    int limit = int(std::min<qint64>(callMs_, totalMs_ - clock_.elapsed()));
    QDBusMessage reply = bus_.call(message, QDBus::Block, std::max(1, limit));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments();
}

QVariant AtspiCalls::property(const AtspiElement& e, const QString& interface, const QString& name)
{
    auto value = call(e, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    // Properties.Get wraps its answer in a variant, which is unwrapped here. A failure gives an
    // invalid QVariant, so name() returns an empty string and childCount gives nullopt.
    return value ? value->front().value<QDBusVariant>().variant() : QVariant();
}

bool AtspiCalls::belongsTo(const QString& service, std::int64_t process)
{
    auto pid = call(busDaemon, busDaemon.service, QStringLiteral("GetConnectionUnixProcessID"), {service});
    return pid && pid->front().toLongLong() == process;
}

std::optional<AtspiElement> AtspiCalls::application(std::int64_t process)
{
    // The registry root's children are the applications on the bus. Each one is checked in turn by
    // its process id, and each check spends part of the same budget.
    auto apps =
        call({QStringLiteral("org.a11y.atspi.Registry"), rootPath}, accessibleInterface, QStringLiteral("GetChildren"));
    if (!apps)
        return std::nullopt;
    for (const AtspiElement& app : elements(apps->front()))
        if (belongsTo(app.service, process))
            return AtspiElement{app.service, rootPath};
    return std::nullopt;
}

std::optional<std::uint32_t> AtspiCalls::states(const AtspiElement& e)
{
    auto state = call(e, accessibleInterface, QStringLiteral("GetState"));
    if (!state)
        return std::nullopt;
    QList<std::uint32_t> words;
    // GetState answers with a list of 32-bit words, and only the first word is returned.
    state->front().value<QDBusArgument>() >> words;
    if (words.isEmpty())
        return std::nullopt;
    return words.front();
}

QString AtspiCalls::name(const AtspiElement& e)
{
    return property(e, accessibleInterface, QStringLiteral("Name")).toString();
}

std::optional<std::uint32_t> AtspiCalls::role(const AtspiElement& e)
{
    auto value = call(e, accessibleInterface, QStringLiteral("GetRole"));
    if (!value)
        return std::nullopt;
    return value->front().toUInt();
}

std::optional<int> AtspiCalls::childCount(const AtspiElement& e)
{
    bool ok = false;
    int count = property(e, accessibleInterface, QStringLiteral("ChildCount")).toInt(&ok);
    return ok ? std::optional<int>(count) : std::nullopt;
}

bool AtspiCalls::offers(const AtspiElement& e, const QString& interface)
{
    auto value = call(e, accessibleInterface, QStringLiteral("GetInterfaces"));
    return value && value->front().toStringList().contains(interface);
}

std::optional<QRect> AtspiCalls::extents(const AtspiElement& e)
{
    // Reads four integers as x, y, width and height from the reply's struct.
    auto value = call(e, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"),
                      {QVariant::fromValue(std::uint32_t(0))}); // screen coordinates
    if (!value)
        return std::nullopt;
    int x = 0, y = 0, w = 0, h = 0;
    const auto argument = value->front().value<QDBusArgument>();
    argument.beginStructure();
    argument >> x >> y >> w >> h;
    argument.endStructure();
    return QRect(x, y, w, h);
}

std::vector<AtspiElement> AtspiCalls::children(const AtspiElement& e)
{
    auto value = call(e, accessibleInterface, QStringLiteral("GetChildren"));
    if (!value)
        return {};
    auto all = elements(value->front());
    // Only the first maxChildren references are kept, which bounds any walk over a wide object.
    if (all.size() > std::size_t(maxChildren))
        all.resize(maxChildren);
    return all;
}

std::optional<int> AtspiCalls::selectedCount(const AtspiElement& e)
{
    QVariant value = property(e, selectionInterface, QStringLiteral("NSelectedChildren"));
    bool ok = false;
    int count = value.toInt(&ok);
    return ok ? std::optional<int>(count) : std::nullopt;
}

std::vector<AtspiElement> AtspiCalls::selectedChildren(const AtspiElement& e, int limit)
{
    std::vector<AtspiElement> out;
    // A missing or unreadable count counts as none. Selected children that fail to load are
    // skipped, so the result can be shorter than the count.
    int count = std::min(selectedCount(e).value_or(0), limit);
    for (int i = 0; i < count; ++i)
        if (auto child = call(e, selectionInterface, QStringLiteral("GetSelectedChild"), {i}))
            out.push_back(element(child->front()));
    return out;
}

} // namespace sorvane
