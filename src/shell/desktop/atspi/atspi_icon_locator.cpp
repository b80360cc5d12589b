#include "shell/desktop/atspi/atspi_icon_locator.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <set>
#include <vector>

namespace sorvane {

namespace {

const QString busName = QStringLiteral("sorvane-accessibility");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString selectionInterface = QStringLiteral("org.a11y.atspi.Selection");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
constexpr int maxChildren = 100;
constexpr int maxSelectedChildren = 20;
// AT-SPI state bits of the first state word.
constexpr std::uint32_t activeState = 1;
constexpr std::uint32_t focusedState = 12;
constexpr std::uint32_t multiselectableState = 18;
constexpr std::uint32_t selectedState = 23;
constexpr std::uint32_t showingState = 25;
constexpr std::uint32_t managesDescendantsState = 31;

struct Element {
    QString service;
    QString path;
};

// Reads an AT-SPI object reference, (so).
Element element(const QVariant& value)
{
    Element out;
    QDBusObjectPath path;
    const auto argument = value.value<QDBusArgument>();
    argument.beginStructure();
    argument >> out.service >> path;
    argument.endStructure();
    out.path = path.path();
    return out;
}

// Reads an AT-SPI object reference list, a(so).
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

bool has(std::uint32_t states, std::uint32_t bit)
{
    return (states & (1u << bit)) != 0;
}

// Roles of a view that paints its items itself when it has no children: a file manager's icon
// view that exposes no item elements is one (AT-SPI's canvas, drawing area, layered pane, panel).
bool drawsItsOwnItems(std::uint32_t role)
{
    constexpr std::uint32_t canvas = 6, drawingArea = 18, layeredPane = 30, panel = 39;
    return role == canvas || role == drawingArea || role == layeredPane || role == panel;
}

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
        int limit = int(std::min<qint64>(budgets_.callMs, budgets_.totalMs - clock_.elapsed()));
        QDBusMessage reply = bus_.call(message, QDBus::Block, std::max(1, limit));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        return reply.arguments();
    }

    QVariant property(const Element& e, const QString& interface, const QString& name)
    {
        auto value = call(e, propertiesInterface, QStringLiteral("Get"), {interface, name});
        return value ? value->front().value<QDBusVariant>().variant() : QVariant();
    }

    bool belongsTo(const QString& service, std::int64_t process)
    {
        auto pid =
            call({QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")},
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"), {service});
        return pid && pid->front().toLongLong() == process;
    }

    // The application of a process among the registry's children.
    std::optional<Element> application(std::int64_t process)
    {
        auto apps = call({QStringLiteral("org.a11y.atspi.Registry"), rootPath}, accessibleInterface,
                         QStringLiteral("GetChildren"));
        if (!apps)
            return std::nullopt;
        for (const Element& app : elements(apps->front())) {
            auto pid = call({QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")},
                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"),
                            {app.service});
            if (pid && pid->front().toLongLong() == process)
                return Element{app.service, rootPath};
        }
        return std::nullopt;
    }

    // The first word of the element's state set; nothing when it does not answer.
    std::optional<std::uint32_t> states(const Element& e)
    {
        auto state = call(e, accessibleInterface, QStringLiteral("GetState"));
        if (!state)
            return std::nullopt;
        QList<std::uint32_t> words;
        state->front().value<QDBusArgument>() >> words;
        if (words.isEmpty())
            return std::nullopt;
        return words.front();
    }

    QString name(const Element& e) { return property(e, accessibleInterface, QStringLiteral("Name")).toString(); }

    // A focused view without children whose role paints items: the files it shows have no
    // elements to find.
    bool showsFilesWithoutElements(const Element& e)
    {
        if (property(e, accessibleInterface, QStringLiteral("ChildCount")).toInt() != 0)
            return false;
        auto role = call(e, accessibleInterface, QStringLiteral("GetRole"));
        return role && drawsItsOwnItems(role->front().toUInt());
    }

    // The extents in the screen's device pixels.
    std::optional<QRect> extents(const Element& e)
    {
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

    std::vector<Element> children(const Element& e)
    {
        auto value = call(e, accessibleInterface, QStringLiteral("GetChildren"));
        if (!value)
            return {};
        auto all = elements(value->front());
        if (all.size() > std::size_t(maxChildren))
            all.resize(maxChildren);
        return all;
    }

    // The first selected children of a list, table or tree, in their order.
    std::vector<Element> selectedChildren(const Element& e)
    {
        std::vector<Element> out;
        int count =
            std::min(property(e, selectionInterface, QStringLiteral("NSelectedChildren")).toInt(), maxSelectedChildren);
        for (int i = 0; i < count; ++i)
            if (auto child = call(e, selectionInterface, QStringLiteral("GetSelectedChild"), {i}))
                out.push_back(element(child->front()));
        return out;
    }

private:
    QDBusConnection bus_;
    const AtspiIconLocator::Budgets& budgets_;
    QElapsedTimer clock_;
};

// Device pixels (AT-SPI's screen coordinates) to Qt's logical coordinates: Qt keeps each screen's
// top-left corner where the device has it and scales what lies beyond it by the screen's ratio.
std::optional<QRectF> logical(const QRect& device)
{
    QPoint centre = device.center();
    for (const QScreen* screen : QGuiApplication::screens()) {
        QRect area = screen->geometry();
        double ratio = screen->devicePixelRatio();
        QRectF native(area.topLeft(), QSizeF(area.size()) * ratio);
        if (!native.contains(centre))
            continue;
        QPointF origin = area.topLeft() + (QPointF(device.topLeft()) - QPointF(area.topLeft())) / ratio;
        return QRectF(origin, QSizeF(device.size()) / ratio);
    }
    return std::nullopt;
}

// An icon or a row: not a whole window or list, and on a screen.
bool plausible(const QRectF& r)
{
    if (r.width() <= 0 || r.width() >= 1000 || r.height() <= 0 || r.height() >= 400)
        return false;
    for (const QScreen* screen : QGuiApplication::screens())
        if (QRectF(screen->geometry()).intersects(r))
            return true;
    return false;
}

} // namespace

QString AtspiFocusWatch::focused(const QString& service) const
{
    auto it = focused_.find(service);
    return it == focused_.end() ? QString() : it->second;
}

void AtspiFocusWatch::stateChanged(const QDBusMessage& message)
{
    // Arguments: the state's name, whether it is now set, a detail, a value, properties.
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || arguments[0].toString() != QLatin1String("focused"))
        return;
    if (arguments[1].toInt() == 1)
        focused_[message.service()] = message.path();
    else if (focused(message.service()) == message.path())
        focused_.erase(message.service());
}

AtspiIconLocator::AtspiIconLocator(Budgets budgets) : budgets_(budgets)
{
    auto connection = bus();
    if (!connection)
        return;
    connection->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                        QStringLiteral("StateChanged"), &focus_, SLOT(stateChanged(QDBusMessage)));
    // Applications send an event only while a listener has registered for it. Registries of
    // different ages take the event's name alone or with properties and a bus name; both are
    // sent, without waiting (the one a registry does not know is refused).
    for (const QVariantList& arguments :
         {QVariantList{QStringLiteral("object:state-changed:focused"), QStringList(), QString()},
          QVariantList{QStringLiteral("object:state-changed:focused")}}) {
        QDBusMessage reg = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        reg.setArguments(arguments);
        connection->send(reg);
    }
}

AtspiIconLocator::~AtspiIconLocator()
{
    if (connected_)
        QDBusConnection::disconnectFromBus(busName);
}

std::optional<QDBusConnection> AtspiIconLocator::bus()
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

std::optional<ScreenRect> AtspiIconLocator::locate(std::int64_t process, const std::filesystem::path& file)
{
    outcome_ = Outcome::notFound;
    auto connection = bus();
    if (!connection)
        return std::nullopt;
    Search search(*connection, budgets_);
    std::optional<Element> app;
    if (auto known = applications_.find(process);
        known != applications_.end() && search.belongsTo(known->second, process))
        app = Element{known->second, rootPath};
    else
        app = search.application(process);
    if (!app)
        return std::nullopt;
    applications_[process] = app->service;
    QString target = QString::fromStdString(file.filename().string());

    // A depth-first search in which the active window comes first, and in every list the
    // selected children come before the others: the selected row or icon is then among the
    // first elements examined, however many rows precede it. An entry either is an element to
    // examine or stands for an element's children, fetched only when the search gets to them
    // (a long list's children cost far more than its selection).
    struct Entry {
        Element element;
        bool children = false;
        QString parent; // the element whose (selected) child this is
    };
    std::vector<Entry> stack;
    std::set<QString> seen;
    auto push = [&](const std::vector<Element>& list, const QString& parent = QString()) {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            stack.push_back({*it, false, parent});
    };
    // The windows are where everything starts: a busy application gets a second chance to list them.
    auto windows = search.children(*app);
    if (windows.empty())
        windows = search.children(*app);
    push(windows);
    for (const Element& window : windows)
        if (auto state = search.states(window); state && has(*state, activeState)) {
            stack.push_back({window, false, {}});
            break;
        }
    // The focused element first: in a file manager, the view that holds the selection. Before
    // any focus was announced, the list that held the file last time stands in for it, and its
    // element that was the file (a row stays where it is while the selection stays).
    QString focused = focus_.focused(app->service);
    auto last = lastFound_.find(app->service);
    if (focused.isEmpty() && last != lastFound_.end())
        focused = last->second.second;
    if (!focused.isEmpty())
        stack.push_back({{app->service, focused}, false, {}});
    if (last != lastFound_.end())
        stack.push_back({{app->service, last->second.first}, false, last->second.second});
    for (int visited = 0; !stack.empty() && visited < budgets_.elements && search.timeLeft();) {
        Entry entry = stack.back();
        stack.pop_back();
        if (entry.children) {
            push(search.children(entry.element), entry.element.path);
            continue;
        }
        if (!seen.insert(entry.element.service + entry.element.path).second)
            continue;
        ++visited;
        auto state = search.states(entry.element);
        // What is not showing holds nothing on screen.
        if (!state || !has(*state, showingState))
            continue;
        if (has(*state, selectedState) && search.name(entry.element) == target) {
            if (auto device = search.extents(entry.element)) {
                if (auto r = logical(*device); r && plausible(*r)) {
                    lastFound_[app->service] = {entry.element.path, entry.parent};
                    outcome_ = Outcome::found;
                    return ScreenRect{r->x(), r->y(), r->width(), r->height()};
                }
            }
        }
        // The view that holds the selection paints its files without elements (an icon view
        // that exposes none): nothing can be found, so the wheel need not wait for the budget.
        if (has(*state, focusedState) && search.showsFilesWithoutElements(entry.element)) {
            outcome_ = Outcome::viewWithoutElements;
            return std::nullopt;
        }
        stack.push_back({entry.element, true, {}});
        if (has(*state, managesDescendantsState) || has(*state, multiselectableState))
            push(search.selectedChildren(entry.element), entry.element.path);
    }
    return std::nullopt;
}

} // namespace sorvane
