#pragma once

#include "core/files/file_info.h"

#include <filesystem>

namespace sorvane {

// Recognises a file that is neither a package, a text clipping, a PDF nor a raster image known to
// the image library: SVG, WebP/AVIF/BMP by signature, and every kind of the extension table,
// validated by content. The file is read in bounded chunks; at most 2 MiB of it are decoded as text.
// Throws ConversionFailure with the user-facing text, or std::system_error.
FileInfo inspectContent(const std::filesystem::path& file);

} // namespace sorvane
