#pragma once

#include "shell/instance/instance_channel.h"

#include <functional>
#include <optional>
#include <string>

namespace sorvane {

class Bridge;
class FileManagerSelectionService;

// Applies a request of `sorvane open`, `select` or `quit` to the running instance. Files
// handed over while a job runs are dropped: a selection made during a job changes nothing, and
// must not turn up at the next shortcut long after. Quitting is left to the event loop, so that
// the caller's answer goes out first.
std::optional<std::string> applyInstanceRequest(const InstanceRequest& request, Bridge& bridge,
                                                FileManagerSelectionService& selection,
                                                const std::function<void()>& quit);

} // namespace sorvane
