#pragma once

#include "core/engine/conversion_engine.h"
#include "core/engine/engine_service.h"
#include "core/universal/universal_engine.h"

namespace sorvane {

// The engine the bridge and the command line talk to: it answers inspection, catalog and
// thumbnail requests, and routes each job to the engine that runs it, the native engine for a
// native action and the catalog's engine for a capability. Both work inside the same job frame
// (output folder, owned workspace, budget, placement). Holds no state between jobs.
class JobEngine : public EngineService {
public:
    // The catalog's engine keeps the native engine's list of workspace folders, so the tray
    // application's clean-up finds what a killed job of either kind left.
    explicit JobEngine(EngineSettings native = {}, UniversalSettings universal = {});

    FileInfo inspect(const std::filesystem::path& file) override;
    std::vector<FileCapability> formats(const std::vector<FileInfo>& files) override;
    std::vector<FileCapability> tools(const std::vector<FileInfo>& files) override;
    std::vector<std::filesystem::path> run(const JobRequest& request, CancellationToken& token,
                                           const ProgressCallback& progress) override;
    channel::Bytes thumbnail(const std::filesystem::path& pdf, std::int64_t index, double scale) override;

private:
    ConversionEngine native_;
    UniversalSettings universal_;
};

} // namespace sorvane
