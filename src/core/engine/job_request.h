#pragma once

#include "channel/value.h"
#include "core/base/job_activity.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// One job as the engines take it. A catalog job has the action "universal" and names its
// capability ("convert.mp3", "tool.trim") in `capabilityID`; a native job names its action
// ("pdf_png") and has no capability.
struct JobRequest {
    // The action id that runs every catalog capability.
    static constexpr const char* catalogAction = "universal";
    // The key under which the channel's "startJob" carries the capability inside "options".
    static constexpr const char* capabilityKey = "capabilityID";

    std::string action{};
    std::optional<std::string> capabilityID{};
    std::vector<std::filesystem::path> inputs{};
    std::optional<std::filesystem::path> destination{};
    channel::Map options{};
    // Told, from the job's threads, which input the job works on and how far into it; optional.
    ActivityCallback activity{};

    bool isCatalogJob() const { return action == catalogAction; }

    // The request as the channel carries it: the capability, when the action is "universal", is
    // the text option "capabilityID" (taken out of the options); of another kind it counts as
    // absent.
    static JobRequest fromWire(std::string action, std::vector<std::filesystem::path> inputs,
                               std::optional<std::filesystem::path> destination, channel::Map options)
    {
        JobRequest request{.action = std::move(action),
                           .capabilityID = std::nullopt,
                           .inputs = std::move(inputs),
                           .destination = std::move(destination),
                           .options = std::move(options)};
        if (request.isCatalogJob()) {
            if (const auto it = request.options.find(capabilityKey); it != request.options.end()) {
                if (it->second.isText())
                    request.capabilityID = it->second.asText();
                request.options.erase(it);
            }
        }
        return request;
    }
};

} // namespace sorvane
