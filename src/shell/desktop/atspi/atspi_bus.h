#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QRect>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

namespace sorvane {

// An element of an application's accessibility tree (AT-SPI): the application's bus name and the
// element's object path.
struct AtspiElement {
    QString service;
    QString path;
};

// AT-SPI state bits of the first word of an element's state set.
namespace atspi_state {
constexpr std::uint32_t active = 1;
constexpr std::uint32_t focused = 12;
constexpr std::uint32_t multiselectable = 18;
constexpr std::uint32_t selected = 23;
constexpr std::uint32_t showing = 25;
constexpr std::uint32_t managesDescendants = 31;
} // namespace atspi_state

inline bool hasState(std::uint32_t states, std::uint32_t bit)
{
    return (states & (1u << bit)) != 0;
}

// A private connection to the accessibility bus under its own connection name, made on first use
// (the session bus tells its address) and closed with this object.
class AtspiBus {
public:
    explicit AtspiBus(QString connectionName) : name_(std::move(connectionName)) {}
    ~AtspiBus();
    AtspiBus(const AtspiBus&) = delete;
    AtspiBus& operator=(const AtspiBus&) = delete;

    // The connection; nothing when there is no accessibility bus (asking the session bus takes
    // at most `callMs`).
    std::optional<QDBusConnection> connection(int callMs);

private:
    QString name_;
    bool connected_ = false;
};

// Calls on the accessibility bus within a budget: each call at most `callMs`, all together at most
// `totalMs` from this object's creation; a call past the budget, refused or unanswered, gives
// nothing.
class AtspiCalls {
public:
    AtspiCalls(QDBusConnection bus, int totalMs, int callMs);

    bool timeLeft() const { return clock_.elapsed() < totalMs_; }

    std::optional<QVariantList> call(const AtspiElement& e, const QString& interface, const QString& method,
                                     const QVariantList& arguments = {});
    QVariant property(const AtspiElement& e, const QString& interface, const QString& name);

    // Whether the bus name belongs to the process.
    bool belongsTo(const QString& service, std::int64_t process);
    // The process's application among the registry's children.
    std::optional<AtspiElement> application(std::int64_t process);
    // The first word of the element's state set; nothing when it does not answer.
    std::optional<std::uint32_t> states(const AtspiElement& e);
    QString name(const AtspiElement& e);
    std::optional<std::uint32_t> role(const AtspiElement& e);
    std::optional<int> childCount(const AtspiElement& e);
    bool offers(const AtspiElement& e, const QString& interface);
    // The extents in the screen's device pixels.
    std::optional<QRect> extents(const AtspiElement& e);
    // The first 100 children.
    std::vector<AtspiElement> children(const AtspiElement& e);
    // A list's, table's or tree's number of selected children, and the first `limit` of them.
    std::optional<int> selectedCount(const AtspiElement& e);
    std::vector<AtspiElement> selectedChildren(const AtspiElement& e, int limit);

private:
    QDBusConnection bus_;
    int totalMs_;
    int callMs_;
    QElapsedTimer clock_;
};

} // namespace sorvane
