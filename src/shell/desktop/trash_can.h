#pragma once

#include "core/base/placed_file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// Moves files to the desktop's trash in the shared freedesktop.org layout (files/ and info/), so
// that a file manager lists them and can restore them: a file in the user's home file system goes
// to the home trash ($XDG_DATA_HOME/Trash), one on another file system to that file system's
// trash ($topdir/.Trash/$uid when the administrator made one, else $topdir/.Trash-$uid). Each file
// gets an info file (its original path and the deletion date) created first under a free name,
// then the file is renamed into the trash under the same name; a file is never copied.
class TrashCan {
public:
    struct Outcome {
        std::vector<std::filesystem::path> trashed; // where each moved file now lies
        std::vector<std::filesystem::path> changed; // left where they are: changed since placed
        std::vector<std::filesystem::path> failed;  // could not be moved (no trash, no rights)
    };

    // `dataHome` is $XDG_DATA_HOME (or ~/.local/share); the home trash lies under it.
    explicit TrashCan(std::filesystem::path dataHome);
    // The user's: $XDG_DATA_HOME, or $HOME/.local/share.
    static TrashCan forUser();

    // Moves every file that is unchanged since it was placed; the others are named in the outcome.
    Outcome moveUnchanged(const std::vector<PlacedFile>& files) const;

    // Moves one file; nothing when it cannot be moved.
    std::optional<std::filesystem::path> move(const std::filesystem::path& file) const;

    // The text of the info file for a file at `originalPath`, deleted at `localTime`
    // ("YYYY-MM-DDThh:mm:ss"): the path percent-encoded byte by byte, relative to `topdir` when
    // given.
    static std::string infoText(const std::filesystem::path& originalPath, const std::string& localTime,
                                const std::filesystem::path& topdir = {});

private:
    std::filesystem::path homeTrash() const;
    std::optional<std::filesystem::path> trashFor(const std::filesystem::path& file, bool& relative) const;

    std::filesystem::path dataHome_;
};

} // namespace sorvane
