#pragma once

#include "channel/value.h"
#include "core/engine/conversion_engine.h"
#include "core/engine/engine_service.h"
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
    std::uint64_t outputLimit = universal::maxOutputBytes;
    // The list of folders that jobs made workspaces in (RecentWorkspaceFolders), shared with the
    // native engine so that the tray application's clean-up finds what a killed job left; empty:
    // no list is kept.
    std::filesystem::path recentFolders{};
};

// Runs every catalog capability: format conversions ("convert." + target) and tools ("tool." +
// id). Checks the selection and the capability against the catalog, works in a private
// workspace beside the results, checks every output, places the outputs under names that never
// overwrite anything and removes what it placed when the job fails. Keeps no state between jobs.
class UniversalEngine {
public:
    static constexpr const char* chooseCapabilityText = "Choose a conversion or tool first.";
    static constexpr const char* notApplicableText = "This operation is not applicable to the current selection.";
    static constexpr const char* notWritableText = "Choose a writable output folder.";
    static constexpr const char* noOutputText = "The engine produced no output.";

    explicit UniversalEngine(UniversalSettings settings = {});

    // Runs the job whose capability is the option "capabilityID" and returns the placed results in
    // order. Throws ConversionFailure, inspection failures, the tool runner's failures and
    // std::system_error.
    std::vector<std::filesystem::path> run(const std::vector<std::filesystem::path>& inputs,
                                           const std::optional<std::filesystem::path>& destination,
                                           const channel::Map& options, CancellationToken& token,
                                           const ProgressCallback& progress);

private:
    UniversalSettings settings_;
};

// The native engine's settings with universal jobs handed to a new UniversalEngine each, which
// keeps the same list of workspace folders: what the product's engine is built with.
EngineSettings withUniversalEngine(EngineSettings settings = {}, UniversalSettings universal = {});

} // namespace sorvane
