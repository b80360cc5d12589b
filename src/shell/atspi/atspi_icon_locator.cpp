/*
 * Finds the on-screen rectangle of a selected file by walking the AT-SPI accessibility tree over
 * its own D-Bus connection. locate first gets the accessibility bus through bus(), which asks the
 * session bus for its address once and afterwards reuses the named connection. It then builds a
 * Search whose single clock spans all its calls, so each D-Bus call is capped by the per-call
 * budget and by what remains of the total. The search finds the application whose bus connection
 * belongs to the process, then walks its descendants depth first and stops at the first selected
 * element that has the file's name and plausible extents.
 */
#include "shell/atspi/atspi_icon_locator.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <vector>

namespace sorvane {

namespace {

// Name under which the accessibility connection is registered with Qt; bus() reuses it while
// connected_ holds, and the destructor releases it.
const QString busName = QStringLiteral("sorvane-accessibility");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
// Caps the children taken from one element, so a long list view cannot flood the search stack with
// its rows.
constexpr int maxChildren = 100;
constexpr std::uint32_t selectedState = 23; // ATSPI_STATE_SELECTED

// Address of one accessible object: the bus name of its owner and its object path.
struct Element {
    QString service;
    QString path;
};

// Reads an AT-SPI object reference list, a(so).
std::vector<Element> elements(const QVariant& value)
{
    // Expects a QDBusArgument holding an array of (service, object path) structures; each
    // structure becomes one Element, in reply order.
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

// One bounded search. The clock starts at construction, so the total budget covers every call made
// through the same Search; once that budget is spent, call() returns nothing without touching the
// bus.
class Search {
public:
    Search(QDBusConnection bus, const AtspiIconLocator::Budgets& budgets) : bus_(std::move(bus)), budgets_(budgets)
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
        // Waits at most callMs and never past what remains of totalMs; with the default 180 and 50
        // and 160 ms already spent, the limit is 20 ms. The max(1, …) keeps the timeout positive
        // if the clock moved on after timeLeft().
        int limit = int(std::min<qint64>(budgets_.callMs, budgets_.totalMs - clock_.elapsed()));
        QDBusMessage reply = bus_.call(message, QDBus::Block, std::max(1, limit));
        // Error replies and timeouts are both non-reply messages, and both count as no answer.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        return reply.arguments();
    }

    // The application of a process among the registry's children.
    std::optional<Element> application(std::int64_t process)
    {
        // The registry root's children are the applications on the accessibility bus. Each one's
        // service is then given to the message bus to get its Unix process id, one call per
        // application, until one matches.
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

    bool selected(const Element& e)
    {
        auto state = call(e, accessibleInterface, QStringLiteral("GetState"));
        if (!state || state->isEmpty())
            return false;
        QList<std::uint32_t> words;
        state->front().value<QDBusArgument>() >> words;
        // Only the first 32-bit word of the state set is read; index 23 lies within that word.
        return !words.isEmpty() && (words.front() & (1u << selectedState));
    }

    QString name(const Element& e)
    {
        auto value = call(e, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                          {accessibleInterface, QStringLiteral("Name")});
        // Properties.Get wraps the value in a variant; an unanswered call yields an empty name, so
        // the element does not match.
        return value && !value->isEmpty() ? value->front().value<QDBusVariant>().variant().toString() : QString();
    }

    std::optional<QRect> extents(const Element& e)
    {
        auto value = call(e, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"),
                          {QVariant::fromValue(std::uint32_t(0))}); // screen coordinates
        if (!value || value->isEmpty())
            return std::nullopt;
        // The reply is one structure of four integers: x, y, width and height.
        int x = 0, y = 0, w = 0, h = 0;
        const auto argument = value->front().value<QDBusArgument>();
        argument.beginStructure();
        argument >> x >> y >> w >> h;
        argument.endStructure();
        return QRect(x, y, w, h);
    }

    std::vector<Element> children(const Element& e)
    {
        auto value = call(e, accessibleInterface, QStringLiteral("GetChildren"));
        if (!value || value->isEmpty())
            return {};
        auto all = elements(value->front());
        // Keeps the first maxChildren children in bus order; the rest of that element's children
        // and their subtrees are never visited.
        if (all.size() > std::size_t(maxChildren))
            all.resize(maxChildren);
        return all;
    }

private:
    QDBusConnection bus_;
    // Refers to the locator's budgets, so a Search must not outlive the AtspiIconLocator that made
    // it.
    const AtspiIconLocator::Budgets& budgets_;
    QElapsedTimer clock_;
};

// An icon or a row: not a whole window or list, and on a screen.
bool plausible(const QRect& r)
{
    // Rejects empty rectangles and anything 1000 wide or 400 high or larger, such as a whole view;
    // a 48×48 icon or a 600×24 list row passes.
    if (r.width() <= 0 || r.width() >= 1000 || r.height() <= 0 || r.height() >= 400)
        return false;
    // The rectangle must also intersect at least one screen, which excludes elements placed
    // outside every monitor.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().intersects(r))
            return true;
    return false;
}

} // namespace

// Releases the named connection only when bus() made one.
AtspiIconLocator::~AtspiIconLocator()
{
    if (connected_)
        QDBusConnection::disconnectFromBus(busName);
}

std::optional<QDBusConnection> AtspiIconLocator::bus()
{
    if (connected_)
        return QDBusConnection(busName);
    // The accessibility bus is separate from the session bus; its address is asked of org.a11y.Bus
    // on the session bus, limited by the per-call budget alone.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, budgets_.callMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QDBusConnection connection = QDBusConnection::connectToBus(reply.arguments().front().toString(), busName);
    // On failure the name is dropped and connected_ stays false, so the next locate tries again
    // from the start.
    if (!connection.isConnected()) {
        QDBusConnection::disconnectFromBus(busName);
        return std::nullopt;
    }
    // From here on, every locate reuses this connection by name until destruction.
    connected_ = true;
    return connection;
}

std::optional<ScreenRect> AtspiIconLocator::locate(std::int64_t process, const std::filesystem::path& file)
{
    auto connection = bus();
    if (!connection)
        return std::nullopt;
    Search search(*connection, budgets_);
    auto app = search.application(process);
    if (!app)
        return std::nullopt;
    // Compared with accessible names, so only the last path component counts, not the folder.
    QString target = QString::fromStdString(file.filename().string());
    // Depth-first search with an explicit stack, starting at the application's root object.
    std::vector<Element> stack{*app};
    // Stops on an empty stack, after budgets_.elements visits (250 by default), or when the total
    // time is spent; each visit can make up to four calls.
    for (int visited = 0; !stack.empty() && visited < budgets_.elements && search.timeLeft(); ++visited) {
        Element e = stack.back();
        stack.pop_back();
        // The name is asked only of selected elements, which saves one call on every other
        // element.
        if (search.selected(e) && search.name(e) == target) {
            // A selected match whose extents are unknown or implausible does not end the search;
            // its children are still visited.
            if (auto r = search.extents(e); r && plausible(*r))
                return ScreenRect{double(r->x()), double(r->y()), double(r->width()), double(r->height())};
        }
        auto children = search.children(e);
        // Children are pushed in reverse so that the first child is popped next, which keeps tree
        // order in the walk.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return std::nullopt;
}

} // namespace sorvane
