// The fonts module's entry table over font_files.cpp (see font_files_module.h).

#include "core/platform/font_files_module.h"

#include "core/platform/platform_module.h"

namespace sorvane::detail {
namespace {

const FontsModule entries{
    .sansFontFile = [] { return sorvane::sansFontFile(); },
};

} // namespace
} // namespace sorvane::detail

SORVANE_EXPORT_MODULE_ENTRIES(sorvane::detail::entries)
