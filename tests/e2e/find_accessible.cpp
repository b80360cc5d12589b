// Prints the screen centre ("X Y") of the first element of a process's accessibility tree (AT-SPI)
// whose name is the given text, buttons first; exits 1 when there is none. End-to-end tests use
// it to press the palette's buttons wherever the layout puts them. With --showing, only an element
// on screen counts; with --press, such an element is also pressed through its accessible action
// (where no pointer can be moved, as on Wayland) and "pressed" is printed.
// Usage: find_accessible [--showing | --press] PID NAME

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr std::uint32_t pushButtonRole = 43; // ATSPI_ROLE_PUSH_BUTTON
constexpr std::uint32_t showingState = 25;   // ATSPI_STATE_SHOWING, a bit of the state set

// An AT-SPI object reference, made of the bus name of the owning process and the object path;
// every D-Bus call here is addressed by this pair.
struct Element {
    QString service;
    QString path;
};

// Makes one blocking call that waits at most 2000 ms. An error reply, a timeout or a reply without
// arguments all give nullopt, so callers can read front() once the optional holds a value.
std::optional<QVariantList> call(const QDBusConnection& bus, const Element& e, const QString& interface,
                                 const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(e.service, e.path, interface, method);
    message.setArguments(arguments);
    QDBusMessage reply = bus.call(message, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments();
}

// GetChildren answers an array of (string, object path) structures, and each one becomes an
// Element. A failed call gives an empty list, so the walk treats that node as a leaf.
std::vector<Element> children(const QDBusConnection& bus, const Element& e)
{
    std::vector<Element> out;
    auto reply = call(bus, e, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    if (!reply)
        return out;
    const auto argument = reply->front().value<QDBusArgument>();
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

// GetState answers an array of 32-bit words, and only the first word is tested because the showing
// bit lies in it. A failed call or an empty set counts as not showing.
bool showing(const QDBusConnection& bus, const Element& e)
{
    auto reply = call(bus, e, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
    if (!reply)
        return false;
    QList<std::uint32_t> words;
    reply->front().value<QDBusArgument>() >> words;
    return !words.isEmpty() && (words.front() & (1u << showingState)) != 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A flag is only read as argv[1] with exactly four arguments. Any other four-argument form is
    // a usage error, and three arguments mean plain mode; PID and NAME are always the last two.
    const bool press = argc == 4 && QByteArray(argv[1]) == "--press";
    const bool onScreen = press || (argc == 4 && QByteArray(argv[1]) == "--showing");
    if (argc != 3 && !onScreen) {
        std::fputs("usage: find_accessible [--showing | --press] PID NAME\n", stderr);
        return 2;
    }
    // A PID that is not a number reads as 0, which the owner check below never matches.
    qint64 pid = QString::fromLocal8Bit(argv[argc - 2]).toLongLong();
    QString name = QString::fromUtf8(argv[argc - 1]);
    // The accessibility tree is served on its own bus, and org.a11y.Bus on the session bus gives
    // that bus's address.
    QDBusMessage addressCall =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    QDBusMessage address = QDBusConnection::sessionBus().call(addressCall);
    if (address.type() != QDBusMessage::ReplyMessage)
        return 1;
    QDBusConnection bus = QDBusConnection::connectToBus(address.arguments().front().toString(), QStringLiteral("a11y"));
    const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
    std::optional<Element> app_;
    // Each child of the registry root is one application on the bus. The D-Bus daemon is asked
    // which process owns its bus name; on several matches the last one wins.
    for (const Element& candidate : children(
             bus, {QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")})) {
        auto owner = call(bus, {QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")},
                          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"),
                          {candidate.service});
        if (owner && owner->front().toLongLong() == pid)
            app_ = Element{candidate.service, QStringLiteral("/org/a11y/atspi/accessible/root")};
    }
    if (!app_)
        return 1;
    std::optional<Element> best;
    bool bestIsButton = false;
    std::vector<Element> stack{*app_};
    // This is a depth-first walk from the application root, capped at 5000 visits so it always
    // ends. Children are pushed in reverse so the first child is popped next, which keeps tree
    // order.
    for (int visited = 0; !stack.empty() && visited < 5000; ++visited) {
        Element e = stack.back();
        stack.pop_back();
        // The name is read as a property through Properties.Get, and its value arrives wrapped in
        // a variant.
        auto value = call(bus, e, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                          {accessible, QStringLiteral("Name")});
        if (value && value->front().value<QDBusVariant>().variant().toString() == name &&
            (!onScreen || showing(bus, e))) {
            auto role = call(bus, e, accessible, QStringLiteral("GetRole"));
            bool button = role && role->front().toUInt() == pushButtonRole;
            // The first match is kept until a button matches, and later matches are then ignored.
            // For example, a label "Save" met before a button "Save" is replaced by the button.
            if (!best || (button && !bestIsButton)) {
                best = e;
                bestIsButton = button;
            }
        }
        auto kids = children(bus, e);
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
    if (!best)
        return 1;
    if (press) {
        // DoAction(0) runs the element's first action, and its boolean reply must be true.
        auto done = call(bus, *best, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {0});
        if (!done || !done->front().toBool())
            return 1;
        std::puts("pressed");
        return 0;
    }
    // Coordinate type 0 asks for screen coordinates; the reply is an (x, y, width, height)
    // structure.
    auto extents = call(bus, *best, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"),
                        {QVariant::fromValue(std::uint32_t(0))});
    if (!extents)
        return 1;
    int x = 0, y = 0, w = 0, h = 0;
    const auto argument = extents->front().value<QDBusArgument>();
    argument.beginStructure();
    argument >> x >> y >> w >> h;
    argument.endStructure();
    // Integer division gives the centre: x 100 with width 51 prints 125.
    std::printf("%d %d\n", x + w / 2, y + h / 2);
    return 0;
}
