#pragma once

#include <filesystem>
#include <optional>

// The size of a PNG read from its chunks before the image data, without starting the image
// library. Only a header that the image library's PNG reader takes as it stands gets an answer;
// anything unusual (a wrong checksum, an unknown critical chunk, a missing palette, a size beyond
// what inspection accepts) gets none, and is left to the image library and its own verdict.

namespace sorvane {

struct PngHeader {
    int width = 0;
    int height = 0;
};

// The largest side and area a PNG may have for an answer here; larger ones are left to the image
// library, which decides what they are.
inline constexpr int pngHeaderMaxSide = 16'384;
inline constexpr double pngHeaderMaxPixels = 80'000'000;

// The header of the PNG file at path: its signature, IHDR and every chunk up to the first IDAT,
// each with a correct checksum. Empty when the file is not such a PNG or cannot be read.
std::optional<PngHeader> readPngHeader(const std::filesystem::path& path);

} // namespace sorvane
