/*
 * Applies a decoded request: quit is posted to the event loop, select first hands its paths to the
 * selection service unless a job runs, and open and select both open the bridge.
 */
#include "shell/instance/instance_requests.h"

#include "core/bridge/bridge.h"
#include "shell/desktop/file_manager_selection_service.h"

#include <QCoreApplication>
#include <QTimer>

namespace sorvane {

// A compile-time check that both limits agree.
static_assert(InstanceChannel::selectionLimit == Bridge::maxSelection);

std::optional<std::string> applyInstanceRequest(const InstanceRequest& request, Bridge& bridge,
                                                FileManagerSelectionService& selection,
                                                const std::function<void()>& quit)
{
    if (request.command == "quit") {
        QTimer::singleShot(0, QCoreApplication::instance(), quit);
        return std::nullopt;
    }
    if (request.command == "select" && !bridge.hasActiveJob())
        selection.handOver(request.paths());
    bridge.open(true, std::nullopt);
    return std::nullopt;
}

} // namespace sorvane
