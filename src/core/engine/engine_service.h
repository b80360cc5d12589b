#pragma once

#include "channel/value.h"
#include "core/engine/job_request.h"
#include "core/files/file_capability.h"
#include "core/files/file_info.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

class CancellationToken;

using ProgressCallback = std::function<void(std::int64_t completed, std::int64_t total)>;

// What the bridge asks of the engines and the catalog. Everything except formats() and tools()
// runs on the worker queue; every failure is thrown (ConversionFailure or std::system_error).
class EngineService {
public:
    virtual ~EngineService() = default;

    virtual FileInfo inspect(const std::filesystem::path& file) = 0;
    virtual std::vector<FileCapability> formats(const std::vector<FileInfo>& files) = 0;
    virtual std::vector<FileCapability> tools(const std::vector<FileInfo>& files) = 0;

    // Runs one job, native or from the catalog, and returns the placed results in order.
    virtual std::vector<std::filesystem::path> run(const JobRequest& request, CancellationToken& token,
                                                   const ProgressCallback& progress) = 0;

    // PNG bytes of a page thumbnail of a PDF, drawn at `scale` pixels per point of the fitted
    // thumbnail size (the screen's device pixel ratio).
    virtual channel::Bytes thumbnail(const std::filesystem::path& pdf, std::int64_t index, double scale) = 0;
};

} // namespace sorvane
