#pragma once

#include <filesystem>
#include <optional>

// Font files, found through fontconfig (font_files.cpp).

namespace sorvane {

// The file of the font that fontconfig picks for the generic family "sans" (DejaVu Sans on a
// standard Debian desktop), resolved once per process; empty when fontconfig finds no font file.
std::optional<std::filesystem::path> sansFontFile();

} // namespace sorvane
