#pragma once

#include "core/files/file_info.h"

#include <filesystem>
#include <string_view>

namespace sorvane {

// Recognises a file that is neither a package, a text clipping, a PDF nor a raster image known to
// the image library: SVG, WebP/AVIF/BMP by signature, and every kind of the extension table,
// validated by content. The file is read in bounded chunks; at most 2 MiB of it are decoded as text.
// Throws ConversionFailure with the user-facing text, or std::system_error.
FileInfo inspectContent(const std::filesystem::path& file);

// How many leading bytes mayBeRasterImage wants to see.
inline constexpr std::size_t rasterSignatureLength = 512;

// Whether a file that starts with `head` may be a raster image of a type the image library
// recognises (JPEG, PNG, TIFF, WebP, GIF, HEIC or AVIF, BMP). False only when no such type can
// start this way, so that inspection asks the image library (and loads it) only for files it may
// take: a video, a song or a text is told apart by its first bytes.
bool mayBeRasterImage(std::string_view head);

} // namespace sorvane
