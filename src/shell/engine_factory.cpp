/*
 * Builds the product engine: default settings plus the recent-folders file, passed through
 * withUniversalEngine, with a ConversionEngine created on those settings.
 */
#include "shell/engine_factory.h"

#include "core/engine/conversion_engine.h"
#include "core/engine/recent_workspace_folders.h"
#include "core/universal/universal_engine.h"

#include <utility>

namespace sorvane {

EngineSettings productEngineSettings()
{
    EngineSettings settings;
    settings.recentFolders = RecentWorkspaceFolders::defaultFile();
    return withUniversalEngine(std::move(settings));
}

std::unique_ptr<EngineService> createEngineService()
{
    return std::make_unique<ConversionEngine>(productEngineSettings());
}

} // namespace sorvane
