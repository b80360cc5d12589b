/*
 * Implements the engine service by delegating: inspection to FileInspector, format and tool lists
 * to CapabilityCatalog, thumbnails to pageThumbnail, and each job either to a UniversalEngine made
 * for it or to the native ConversionEngine.
 */
#include "core/universal/job_engine.h"

#include "core/engine/page_imaging.h"
#include "core/files/file_inspector.h"
#include "core/universal/capability_catalog.h"

namespace sorvane {

namespace {

// Takes the settings by value and replaces only recentFolders with the native engine's list.
UniversalSettings sharingFolders(UniversalSettings universal, const EngineSettings& native)
{
    universal.recentFolders = native.recentFolders;
    return universal;
}

} // namespace

JobEngine::JobEngine(EngineSettings native, UniversalSettings universal)
    : native_(native), universal_(sharingFolders(universal, native))
{
}

FileInfo JobEngine::inspect(const std::filesystem::path& file)
{
    return FileInspector::inspect(file);
}

std::vector<FileCapability> JobEngine::formats(const std::vector<FileInfo>& files)
{
    return CapabilityCatalog::formats(files);
}

std::vector<FileCapability> JobEngine::tools(const std::vector<FileInfo>& files)
{
    return CapabilityCatalog::tools(files);
}

std::vector<std::filesystem::path> JobEngine::run(const JobRequest& request, CancellationToken& token,
                                                  const ProgressCallback& progress)
{
    // A new UniversalEngine is built from the stored settings for every catalog job.
    if (request.isCatalogJob())
        return UniversalEngine(universal_).run(request, token, progress);
    return native_.run(request.action, request.inputs, request.destination, request.options, token, progress,
                       request.activity);
}

channel::Bytes JobEngine::thumbnail(const std::filesystem::path& pdf, std::int64_t index, double scale)
{
    return pageThumbnail(pdf, index, scale);
}

} // namespace sorvane
