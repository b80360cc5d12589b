#pragma once

#include <filesystem>
#include <vector>

// The document libraries that many commands never need (libvips, Tesseract, Pango with Cairo,
// fontconfig, ICU) are wrapped in modules of our own, opened with dlopen on first use, so that a
// command that draws no image and lays out no text starts without loading them. Each wrapper's public
// header stays as it is: its functions forward to the module's table of entry points
// (image_module.h, ocr_module.h, text_layout_module.h, font_files_module.h,
// formats/grapheme_module.h).

namespace sorvane {

enum class PlatformModule { image, ocr, textLayout, fonts, graphemes };

// The module's table of entry points; the module is opened once per process, on the first call.
// Thread-safe. Throws PlatformError naming the module file when it cannot be found or opened.
const void* platformModuleEntries(PlatformModule module);

// Opens every module that is not open yet (the tray application does this in the background
// once it shows, so that its first job does not wait). Failures are left for the first use.
void preloadPlatformModules();

// Where the modules are looked for, in order: the executable's own folder (the build tree, the
// tests, the tray executable in the package's private folder), then the private folder seen from
// an executable installed in bin/.
std::vector<std::filesystem::path> platformModuleFolders();

} // namespace sorvane

// The name of the one function each module exports; it returns the module's entry table.
#define SORVANE_MODULE_ENTRIES sorvane_module_entries
#define SORVANE_EXPORT_MODULE_ENTRIES(table)                                                                           \
    extern "C" __attribute__((visibility("default"))) const void* SORVANE_MODULE_ENTRIES()                             \
    {                                                                                                                  \
        return &(table);                                                                                               \
    }
