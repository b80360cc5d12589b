/*
 * Checks what an extraction actually wrote to disk, and finds a tar left inside an extracted gzip.
 * checkExtracted walks the folder recursively: it refuses any symbolic link, sums regular-file
 * sizes against maxExpandedBytes, and grants folders owner permissions as it passes them. innerTar
 * then decides whether the extraction is a single tar file that the caller should unpack in turn.
 */
#include "core/universal/archive_contents.h"

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/universal/archive_listing.h"
#include "core/universal/text_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <string>
#include <string_view>

namespace sorvane::universal {

namespace {

namespace fs = std::filesystem;

// A ustar tar header carries its magic at byte 257 of the first 512-byte block.
constexpr std::streamoff tarMagicOffset = 257;
constexpr std::string_view tarMagic = "ustar";

bool hasTarMagic(const fs::path& file)
{
    // A failed open, a failed seek or a file shorter than 262 bytes leaves the stream failed, so
    // the check returns false.
    std::ifstream in(file, std::ios::binary);
    std::array<char, tarMagic.size()> magic{};
    in.seekg(tarMagicOffset);
    in.read(magic.data(), static_cast<std::streamsize>(magic.size()));
    return in && std::string_view(magic.data(), magic.size()) == tarMagic;
}

} // namespace

void checkExtracted(const fs::path& folder, CancellationToken& token)
{
    std::uint64_t total = 0;
    // Links are never followed: a link is refused where it stands.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        token.check();
        std::error_code error;
        // symlink_status describes the entry itself, not its target; when it fails, the link test
        // is skipped for that entry.
        const auto status = it->symlink_status(error);
        if (!error && fs::is_symlink(status))
            throw ConversionFailure::message(unsafeContentsText);
        // A folder extracted without write or search permission for its owner would keep the
        // workspace from being removed afterwards, and this walk from entering it.
        if (fs::is_directory(status))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add);
        // Only regular files add to the total; folders, other entries and files whose size cannot
        // be read add 0. Example: 300 MiB and 250 MiB make 550 MiB, above the 512 MiB cap, so the
        // check fails at the second file.
        const auto size = fs::is_regular_file(status) ? it->file_size(error) : 0;
        total += error ? 0 : size;
        if (total > maxExpandedBytes)
            throw ConversionFailure::message(unsafeContentsText);
    }
}

std::optional<fs::path> innerTar(const fs::path& archive, const fs::path& extracted)
{
    // Any input that is not gz or gzip returns at once, without looking at the folder.
    const std::string extension = lowerExtension(archive);
    if (extension != "gz" && extension != "gzip")
        return std::nullopt;
    auto it = fs::directory_iterator(extracted);
    if (it == fs::directory_iterator())
        return std::nullopt;
    // Exactly one entry is required: an empty folder, or a second entry, leaves the extraction as
    // it is.
    const fs::directory_entry item = *it;
    if (++it != fs::directory_iterator())
        return std::nullopt;
    // is_regular_file follows links, so the separate symlink test is what rejects a link to a
    // regular file.
    if (!item.is_regular_file() || item.is_symlink())
        return std::nullopt;
    // Either a .tar name or the header magic is enough, so a tar extracted under another name is
    // still found.
    if (lowerExtension(item.path()) == "tar" || hasTarMagic(item.path()))
        return item.path();
    return std::nullopt;
}

} // namespace sorvane::universal
