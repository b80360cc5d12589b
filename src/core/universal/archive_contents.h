#pragma once

#include <filesystem>
#include <optional>

namespace sorvane {
class CancellationToken;
}

namespace sorvane::universal {

// Walks an extraction folder after the tool has written it: every item adds its size (0 when it
// cannot be read) to a total, and a symbolic link or a total above maxExpandedBytes fails with
// unsafeContentsText. The listing check comes first; this catches what only shows on disk. The
// token is checked for every item. Folders get owner read, write and search permission, so that
// the workspace can always be removed.
void checkExtracted(const std::filesystem::path& folder, CancellationToken& token);

// The tar archive inside an extracted gzip file: when the archive's lower-cased extension is gz or
// gzip and the extraction folder holds exactly one item, a regular file whose lower-cased
// extension is tar or whose header carries the "ustar" magic at offset 257, that file.
std::optional<std::filesystem::path> innerTar(const std::filesystem::path& archive,
                                              const std::filesystem::path& extracted);

} // namespace sorvane::universal
