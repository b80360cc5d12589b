#include "shell/engine_factory.h"

#include "core/engine/recent_workspace_folders.h"

namespace sorvane {

EngineSettings productEngineSettings()
{
    EngineSettings settings;
    settings.recentFolders = RecentWorkspaceFolders::defaultFile();
    return settings;
}

std::unique_ptr<EngineService> createEngineService()
{
    return std::make_unique<ConversionEngine>(productEngineSettings());
}

} // namespace sorvane
