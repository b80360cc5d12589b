/*
 * Records a regular file's size and write time, then compares a fresh record with it to tell
 * whether the file has changed.
 */
#include "core/base/placed_file.h"

namespace sorvane {

namespace fs = std::filesystem;

std::optional<PlacedFile> placedFile(const fs::path& path)
{
    std::error_code error;
    // symlink_status does not follow links, so a symlink at the path reads as absent rather than
    // as its target.
    auto status = fs::symlink_status(path, error);
    if (error || !fs::is_regular_file(status))
        return std::nullopt;
    PlacedFile out{path, fs::file_size(path, error), {}};
    if (error)
        return std::nullopt;
    out.modified = fs::last_write_time(path, error);
    if (error)
        return std::nullopt;
    return out;
}

bool unchangedSincePlaced(const PlacedFile& placed)
{
    auto now = placedFile(placed.path);
    return now && now->size == placed.size && now->modified == placed.modified;
}

} // namespace sorvane
