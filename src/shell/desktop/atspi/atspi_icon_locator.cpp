#include "shell/desktop/atspi/atspi_icon_locator.h"

#include <QDBusMessage>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <set>
#include <vector>

namespace sorvane {

namespace {

const QString busName = QStringLiteral("sorvane-accessibility");
constexpr int maxSelectedChildren = 20;

// Roles of a view that paints its items itself when it has no children: a file manager's icon
// view that exposes no item elements is one (AT-SPI's canvas, drawing area, layered pane, panel).
bool drawsItsOwnItems(std::uint32_t role)
{
    constexpr std::uint32_t canvas = 6, drawingArea = 18, layeredPane = 30, panel = 39;
    return role == canvas || role == drawingArea || role == layeredPane || role == panel;
}

// A focused view without children whose role paints items: the files it shows have no elements
// to find.
bool showsFilesWithoutElements(AtspiCalls& search, const AtspiElement& e)
{
    if (search.childCount(e) != 0) // also when it does not answer
        return false;
    auto role = search.role(e);
    return role && drawsItsOwnItems(*role);
}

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

AtspiIconLocator::AtspiIconLocator(Budgets budgets) : budgets_(budgets), bus_(busName)
{
    auto connection = bus_.connection(budgets_.callMs);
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

AtspiIconLocator::~AtspiIconLocator() = default;

std::optional<ScreenRect> AtspiIconLocator::locate(std::int64_t process, const std::filesystem::path& file)
{
    outcome_ = Outcome::notFound;
    auto connection = bus_.connection(budgets_.callMs);
    if (!connection)
        return std::nullopt;
    AtspiCalls search(*connection, budgets_.totalMs, budgets_.callMs);
    std::optional<AtspiElement> app;
    if (auto known = applications_.find(process);
        known != applications_.end() && search.belongsTo(known->second, process))
        app = AtspiElement{known->second, QStringLiteral("/org/a11y/atspi/accessible/root")};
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
        AtspiElement element;
        bool children = false;
        QString parent; // the element whose (selected) child this is
    };
    std::vector<Entry> stack;
    std::set<QString> seen;
    auto push = [&](const std::vector<AtspiElement>& list, const QString& parent = QString()) {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            stack.push_back({*it, false, parent});
    };
    // The windows are where everything starts: a busy application gets a second chance to list them.
    auto windows = search.children(*app);
    if (windows.empty())
        windows = search.children(*app);
    push(windows);
    for (const AtspiElement& window : windows)
        if (auto state = search.states(window); state && hasState(*state, atspi_state::active)) {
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
        if (!state || !hasState(*state, atspi_state::showing))
            continue;
        if (hasState(*state, atspi_state::selected) && search.name(entry.element) == target) {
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
        if (hasState(*state, atspi_state::focused) && showsFilesWithoutElements(search, entry.element)) {
            outcome_ = Outcome::viewWithoutElements;
            return std::nullopt;
        }
        stack.push_back({entry.element, true, {}});
        if (hasState(*state, atspi_state::managesDescendants) || hasState(*state, atspi_state::multiselectable))
            push(search.selectedChildren(entry.element, maxSelectedChildren), entry.element.path);
    }
    return std::nullopt;
}

} // namespace sorvane
