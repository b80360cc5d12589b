#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace sorvane {

class AtspiBus;

// Counts the items selected in a file manager's focused view through its accessibility tree
// (AT-SPI): the focused element of the active window that offers the Selection interface, and its
// number of selected children. A file manager with nothing selected does not answer the copy key,
// so this tells "nothing selected" from "no answer". Bounded by a time and element budget; nothing
// when there is no accessibility bus, no such element, or the budget runs out.
class AtspiSelectionCount {
public:
    struct Budgets {
        int totalMs = 250;
        int elements = 300;
        int callMs = 50;
    };

    AtspiSelectionCount() : AtspiSelectionCount(Budgets{}) {}
    explicit AtspiSelectionCount(Budgets budgets);
    ~AtspiSelectionCount();
    AtspiSelectionCount(const AtspiSelectionCount&) = delete;
    AtspiSelectionCount& operator=(const AtspiSelectionCount&) = delete;

    std::optional<int> count(std::int64_t process);

private:
    Budgets budgets_;
    std::unique_ptr<AtspiBus> bus_;
};

} // namespace sorvane
