/*
 * Finds the active window's focused element that offers the Selection interface and returns its
 * selected count. The AtspiBus opens its connection on first use and keeps it, while each count()
 * builds new AtspiCalls, so the time budget starts again on every call.
 */
#include "shell/desktop/atspi/atspi_selection_count.h"

#include "shell/desktop/atspi/atspi_bus.h"

#include <vector>

namespace sorvane {

AtspiSelectionCount::AtspiSelectionCount(Budgets budgets)
    : budgets_(budgets), bus_(std::make_unique<AtspiBus>(QStringLiteral("sorvane-accessibility-selection")))
{
}

AtspiSelectionCount::~AtspiSelectionCount() = default;

std::optional<int> AtspiSelectionCount::count(std::int64_t process)
{
    auto connection = bus_->connection(budgets_.callMs);
    if (!connection)
        return std::nullopt;
    AtspiCalls walk(*connection, budgets_.totalMs, budgets_.callMs);
    auto app = walk.application(process);
    if (!app)
        return std::nullopt;
    // The active window only; below it, only what is on screen.
    std::vector<AtspiElement> stack;
    for (const AtspiElement& window : walk.children(*app))
        if (hasState(walk.states(window).value_or(0), atspi_state::active))
            stack.push_back(window);
    // The counter also grows for skipped elements, so the element budget counts every element
    // popped. The first element popped, a window, is examined without checking its showing bit;
    // below it, a state that does not answer reads as 0 and is skipped.
    for (int visited = 0; !stack.empty() && visited < budgets_.elements && walk.timeLeft(); ++visited) {
        AtspiElement e = stack.back();
        stack.pop_back();
        std::uint32_t state = walk.states(e).value_or(0);
        if (visited > 0 && !hasState(state, atspi_state::showing))
            continue;
        // The first focused element offering Selection ends the walk, even when selectedCount
        // gives nothing.
        if (hasState(state, atspi_state::focused) && walk.offers(e, QStringLiteral("org.a11y.atspi.Selection")))
            return walk.selectedCount(e);
        auto children = walk.children(e);
        // Children are pushed in reverse so that the first child is popped first.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return std::nullopt;
}

} // namespace sorvane
