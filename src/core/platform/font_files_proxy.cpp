// font_files.h for callers: the lookup lives in the fonts module, which is opened on first use
// (platform_module.h), so that fontconfig is loaded only by work that needs a font file.

#include "core/platform/font_files_module.h"
#include "core/platform/platform_module.h"

namespace sorvane {

std::optional<std::filesystem::path> sansFontFile()
{
    return static_cast<const detail::FontsModule*>(platformModuleEntries(PlatformModule::fonts))->sansFontFile();
}

} // namespace sorvane
