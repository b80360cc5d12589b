#pragma once

#include "shell/file_manager_selection_service.h"

#include <QDBusConnection>

#include <memory>

namespace sorvane {

// Finds a selected file's icon or row in the file manager's accessibility tree (AT-SPI): a
// depth-first search from the process's application, bounded by 0.18 s, 250 elements and 0.05 s
// per call, for a selected element named like the file whose extents look like an icon or a row
// (narrower than 1000 and lower than 400) and lie on a screen. Without the accessibility bus, or
// when the budget runs out, there is no frame and the wheel centres on the pointer.
class AtspiIconLocator : public IconLocator {
public:
    struct Budgets {
        int totalMs = 180;
        int elements = 250;
        int callMs = 50;
    };

    AtspiIconLocator() = default;
    explicit AtspiIconLocator(Budgets budgets) : budgets_(budgets) {}
    ~AtspiIconLocator() override;

    std::optional<ScreenRect> locate(std::int64_t process, const std::filesystem::path& file) override;

private:
    // The accessibility bus, connected on first use; nothing when there is none.
    std::optional<QDBusConnection> bus();

    Budgets budgets_;
    bool connected_ = false;
};

} // namespace sorvane
