#include "shell/desktop/atspi/atspi_selection_count.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QStringList>

#include <vector>

namespace sorvane {

namespace {

const QString busName = QStringLiteral("sorvane-accessibility-selection");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString selectionInterface = QStringLiteral("org.a11y.atspi.Selection");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
constexpr int maxChildren = 100;
// AT-SPI state bits.
constexpr std::uint32_t activeState = 1;
constexpr std::uint32_t focusedState = 12;
constexpr std::uint32_t showingState = 25;

struct Element {
    QString service;
    QString path;
};

std::vector<Element> elements(const QVariant& value)
{
    std::vector<Element> out;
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

class Walk {
public:
    Walk(QDBusConnection bus, const AtspiSelectionCount::Budgets& budgets) : bus_(std::move(bus)), budgets_(budgets)
    {
        clock_.start();
    }

    bool timeLeft() const { return clock_.elapsed() < budgets_.totalMs; }

    std::optional<QVariantList> call(const Element& e, const QString& interface, const QString& method,
                                     const QVariantList& arguments = {})
    {
        if (!timeLeft())
            return std::nullopt;
        QDBusMessage message = QDBusMessage::createMethodCall(e.service, e.path, interface, method);
        message.setArguments(arguments);
        int limit = int(std::min<qint64>(budgets_.callMs, budgets_.totalMs - clock_.elapsed()));
        QDBusMessage reply = bus_.call(message, QDBus::Block, std::max(1, limit));
        if (reply.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        return reply.arguments();
    }

    std::optional<Element> application(std::int64_t process)
    {
        auto apps = call({QStringLiteral("org.a11y.atspi.Registry"), rootPath}, accessibleInterface,
                         QStringLiteral("GetChildren"));
        if (!apps || apps->isEmpty())
            return std::nullopt;
        for (const Element& app : elements(apps->front())) {
            auto pid = call({QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")},
                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"),
                            {app.service});
            if (pid && !pid->isEmpty() && pid->front().toLongLong() == process)
                return Element{app.service, rootPath};
        }
        return std::nullopt;
    }

    std::uint32_t state(const Element& e)
    {
        auto value = call(e, accessibleInterface, QStringLiteral("GetState"));
        if (!value || value->isEmpty())
            return 0;
        QList<std::uint32_t> words;
        value->front().value<QDBusArgument>() >> words;
        return words.isEmpty() ? 0 : words.front();
    }

    bool offersSelection(const Element& e)
    {
        auto value = call(e, accessibleInterface, QStringLiteral("GetInterfaces"));
        return value && !value->isEmpty() && value->front().toStringList().contains(selectionInterface);
    }

    std::optional<int> selectedChildren(const Element& e)
    {
        auto value = call(e, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                          {selectionInterface, QStringLiteral("NSelectedChildren")});
        if (!value || value->isEmpty())
            return std::nullopt;
        bool ok = false;
        int count = value->front().value<QDBusVariant>().variant().toInt(&ok);
        return ok ? std::optional<int>(count) : std::nullopt;
    }

    std::vector<Element> children(const Element& e)
    {
        auto value = call(e, accessibleInterface, QStringLiteral("GetChildren"));
        if (!value || value->isEmpty())
            return {};
        auto all = elements(value->front());
        if (all.size() > std::size_t(maxChildren))
            all.resize(maxChildren);
        return all;
    }

private:
    QDBusConnection bus_;
    const AtspiSelectionCount::Budgets& budgets_;
    QElapsedTimer clock_;
};

} // namespace

AtspiSelectionCount::~AtspiSelectionCount()
{
    if (connected_)
        QDBusConnection::disconnectFromBus(busName);
}

std::optional<QDBusConnection> AtspiSelectionCount::bus()
{
    if (connected_)
        return QDBusConnection(busName);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, budgets_.callMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QDBusConnection connection = QDBusConnection::connectToBus(reply.arguments().front().toString(), busName);
    if (!connection.isConnected()) {
        QDBusConnection::disconnectFromBus(busName);
        return std::nullopt;
    }
    connected_ = true;
    return connection;
}

std::optional<int> AtspiSelectionCount::count(std::int64_t process)
{
    auto connection = bus();
    if (!connection)
        return std::nullopt;
    Walk walk(*connection, budgets_);
    auto app = walk.application(process);
    if (!app)
        return std::nullopt;
    // The active window only; below it, only what is on screen.
    std::vector<Element> stack;
    for (const Element& window : walk.children(*app))
        if (walk.state(window) & (1u << activeState))
            stack.push_back(window);
    for (int visited = 0; !stack.empty() && visited < budgets_.elements && walk.timeLeft(); ++visited) {
        Element e = stack.back();
        stack.pop_back();
        std::uint32_t state = walk.state(e);
        if (visited > 0 && !(state & (1u << showingState)))
            continue;
        if ((state & (1u << focusedState)) && walk.offersSelection(e))
            return walk.selectedChildren(e);
        auto children = walk.children(e);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return std::nullopt;
}

} // namespace sorvane
