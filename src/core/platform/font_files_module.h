#pragma once

#include "core/platform/font_files.h"

// The entry table of the fonts module (sorvane-fonts.so): font_files.cpp's lookup as the module
// hands it to font_files_proxy.cpp, which gives callers font_files.h over it.

namespace sorvane::detail {

struct FontsModule {
    std::optional<std::filesystem::path> (*sansFontFile)();
};

} // namespace sorvane::detail
