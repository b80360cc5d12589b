#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace sorvane {

// A file as it was placed: its size and modification time then, so that a later change (the user
// edited or replaced it) can be told.
struct PlacedFile {
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
};

// The file as it is now; nothing when it is gone or not a regular file.
std::optional<PlacedFile> placedFile(const std::filesystem::path& path);

// Whether the file is still as it was placed.
bool unchangedSincePlaced(const PlacedFile& placed);

} // namespace sorvane
