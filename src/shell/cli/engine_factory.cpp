/*
 * Builds the product's JobEngine, its recent-folder list set to RecentWorkspaceFolders' default
 * file, and hands it back as an EngineService.
 */
#include "shell/cli/engine_factory.h"

#include "core/engine/recent_workspace_folders.h"
#include "core/universal/job_engine.h"

namespace sorvane {

std::unique_ptr<EngineService> createEngineService()
{
    EngineSettings settings;
    settings.recentFolders = RecentWorkspaceFolders::defaultFile();
    return std::make_unique<JobEngine>(std::move(settings));
}

} // namespace sorvane
