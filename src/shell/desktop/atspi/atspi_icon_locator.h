#pragma once

#include "shell/desktop/atspi/atspi_bus.h"
#include "shell/desktop/file_manager_selection_service.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <map>
#include <memory>

namespace sorvane {

// Finds a selected file's icon or row in the file manager's accessibility tree (AT-SPI): a
// depth-first search of the process's application that starts at its focused element (followed
// through the applications' focus events), then its active window, and visits
// the selected children of every list before the other children, bounded by 0.18 s, 250 elements
// and 0.05 s per call, for a selected element named like the file whose extents look like an icon
// or a row (narrower than 1000 and lower than 400 logical pixels) and lie on a screen. The
// extents, in device pixels, are converted to Qt's logical coordinates with the screen's device
// pixel ratio. Without the accessibility bus, when the budget runs out, or at once when the
// focused view paints its files without exposing elements for them, there is no frame and the
// wheel centres on the pointer.
// Keeps, per application on the accessibility bus, the element that last took the keyboard
// focus, as the applications announce it (once a listener has registered for the event).
class AtspiFocusWatch : public QObject {
    Q_OBJECT

public:
    // The focused element's object path in the application with that bus name; "" when unknown.
    QString focused(const QString& service) const;

public Q_SLOTS:
    void stateChanged(const QDBusMessage& message);

private:
    std::map<QString, QString> focused_;
};

class AtspiIconLocator : public IconLocator {
public:
    struct Budgets {
        int totalMs = 180;
        int elements = 250;
        int callMs = 50;
    };

    // Connects to the accessibility bus at once, so that the focus is followed from the start.
    AtspiIconLocator() : AtspiIconLocator(Budgets{}) {}
    explicit AtspiIconLocator(Budgets budgets);
    ~AtspiIconLocator() override;

    std::optional<ScreenRect> locate(std::int64_t process, const std::filesystem::path& file) override;

    // How the last search ended: with the file's frame, at a focused view that paints its files
    // without elements (the search stops there at once), or without a frame (no accessibility
    // bus, no such application, no such element, or the budget spent).
    enum class Outcome { found, viewWithoutElements, notFound };
    Outcome lastOutcome() const { return outcome_; }

private:
    Budgets budgets_;
    Outcome outcome_ = Outcome::notFound;
    AtspiBus bus_;
    AtspiFocusWatch focus_;
    // Learnt from earlier searches: each process's bus name, and per bus name the element that
    // was the file last time with the element it was found under (looked at first next time).
    std::map<std::int64_t, QString> applications_;
    std::map<QString, std::pair<QString, QString>> lastFound_;
};

} // namespace sorvane
