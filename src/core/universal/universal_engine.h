#pragma once

#include "channel/value.h"
#include "core/engine/engine_service.h"
#include "core/engine/job_frame.h"
#include "core/engine/job_request.h"
#include "core/universal/result_placement.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace sorvane {

class CancellationToken;

// Settings of the universal engine that tests may change; the defaults are the product's.
struct UniversalSettings {
    // The placed outputs of one job may reach this many bytes together and not exceed it.
    std::uint64_t outputLimit = defaultOutputBudget;
    // The list of folders that jobs made workspaces in (RecentWorkspaceFolders), shared with the
    // native engine so that the tray application's clean-up finds what a killed job left; empty:
    // no list is kept.
    std::filesystem::path recentFolders{};
};

// Runs every catalog capability: format conversions ("convert." + target) and tools ("tool." +
// id). Checks the selection and the capability against the catalog, works in the job's
// workspace beside the results, checks every output, places the outputs under names that never
// overwrite anything and removes what it placed when the job fails. Keeps no state between jobs.
class UniversalEngine {
public:
    static constexpr const char* chooseCapabilityText = "Choose a conversion or tool first.";
    static constexpr const char* notApplicableText = "This operation is not applicable to the current selection.";
    static constexpr const char* notWritableText = universal::frameTexts.notWritable;
    static constexpr const char* noOutputText = "The engine produced no output.";

    explicit UniversalEngine(UniversalSettings settings = {});

    // Runs the job whose capability is the request's capabilityID and returns the placed results
    // in order. Throws ConversionFailure, inspection failures, the tool runner's failures and
    // std::system_error.
    std::vector<std::filesystem::path> run(const JobRequest& request, CancellationToken& token,
                                           const ProgressCallback& progress);

private:
    UniversalSettings settings_;
};

} // namespace sorvane
