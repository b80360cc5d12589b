/*
 * Declares the tool commands of the archive conversion and runs them in a fixed order. archive
 * lists the input and checks the listing, extracts into a new payload folder and checks what
 * landed on disk. It then either recurses on a tar found inside a gzip or packs the payload as zip
 * or tar. Every path goes through ToolPaths for the workspace before it reaches a command. A throw
 * from any step ends the sequence, so nothing is packed from an archive that failed a check.
 */
#include "core/universal/archive_operations.h"

#include "core/universal/archive_contents.h"
#include "core/universal/archive_listing.h"

#include <string_view>
#include <system_error>

namespace sorvane::universal {

namespace {

namespace fs = std::filesystem;

constexpr const char* payloadFolderName = "payload";
constexpr const char* tarContentsFolderName = "tar-contents";

// A new folder inside the workspace; an existing one is an error, as is a missing parent.
fs::path newFolder(const fs::path& path)
{
    std::error_code error;
    // create_directory returns false with no error code when the folder already exists; that case
    // becomes file_exists, so a leftover folder is never reused.
    if (!fs::create_directory(path, error)) {
        throw std::system_error(error ? error : std::make_error_code(std::errc::file_exists), path.string());
    }
    return path;
}

} // namespace

ToolInvocation listingInvocation(const fs::path& archive)
{
    return ToolInvocation("7zz", {"l", "-slt", "-ba", "-spd", archive.string()}, archiveTimeout);
}

ToolInvocation extractionInvocation(const fs::path& archive, const fs::path& payload)
{
    // The -o switch and its folder form a single argument, with no space between them.
    return ToolInvocation("7zz", {"x", "-y", "-spd", "-o" + payload.string(), archive.string()}, archiveTimeout);
}

ToolInvocation zipInvocation(const fs::path& output, const fs::path& payload, const fs::path& workspace)
{
    // "<payload>/." stores every entry, hidden ones included, relative to the payload folder.
    ToolInvocation invocation("7zz", {"a", "-tzip", "-spd", output.string(), (payload / ".").string()}, archiveTimeout);
    // The zip run may write anywhere below the workspace instead of only its working folder.
    invocation.writableRoot = workspace;
    return invocation;
}

ToolInvocation tarInvocation(const std::string& target, const fs::path& output, const fs::path& payload)
{
    // Any target other than "gz" gets an uncompressed tar. -C makes the stored paths relative to
    // the payload folder.
    return ToolInvocation("tar", {target == "gz" ? "-czf" : "-cf", output.string(), "-C", payload.string(), "."},
                          archiveTimeout);
}

void archive(const fs::path& input, const std::string& target, const fs::path& output, const fs::path& workspace,
             CancellationToken& token)
{
    ToolPaths names(workspace);
    // The listing is checked before extraction, so an archive with an unsafe listing fails before
    // the tool writes any file.
    const auto listing = execute(listingInvocation(names(input)), names, token);
    // The tool's output bytes are viewed as characters without copying.
    checkListing(parseListing(std::string_view(reinterpret_cast<const char*>(listing.data()), listing.size())));

    // newFolder throws when payload already exists, which is why the recursive call below works in
    // its own tar-contents workspace.
    const fs::path payload = newFolder(workspace / payloadFolderName);
    execute(extractionInvocation(names(input), names(payload)), names, token);
    checkExtracted(payload, token);

    // For a gzip holding one tar, the tar is listed, checked, extracted and packed by a recursive
    // call, so its contents pass the same checks. The result is written inside tar-contents and
    // then renamed to output.
    if (const auto tar = innerTar(input, payload)) {
        const fs::path tarContents = newFolder(workspace / tarContentsFolderName);
        const fs::path innerOutput = tarContents / output.filename();
        // The inner input ends in tar or carries the ustar magic, not a gz extension, so innerTar
        // returns nothing in the recursive call and the recursion stops there.
        archive(*tar, target, innerOutput, tarContents, token);
        fs::rename(innerOutput, output);
        return;
    }
    // Every target other than "zip" goes to tarInvocation.
    if (target == "zip")
        execute(zipInvocation(names(output), names(payload), workspace), names, token);
    else
        execute(tarInvocation(target, names(output), names(payload)), names, token);
}

} // namespace sorvane::universal
