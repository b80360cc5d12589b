/*
 * Places the staged results of a job into the output folder by hard link, under names that neither
 * replace an existing file nor take an input's name, and takes them back out again if the job does
 * not complete. splitName gives promote the stem and extension to number; promote tries the plain
 * name and then numbered ones; PlacedResults records each placed path and removes them all in its
 * destructor unless complete() ran first; placeAll drives this over a staging list and checks the
 * token between files.
 */
#include "core/engine/output_placement.h"

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace sorvane {

namespace {

// Inputs may be named through symbolic links or relative parts; compare resolved paths.
std::filesystem::path comparable(const std::filesystem::path& path)
{
    std::error_code ignored;
    // Errors are ignored on purpose: a failed weakly_canonical yields an empty path, which falls
    // back to the lexically normalised one.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ignored);
    return resolved.empty() ? path.lexically_normal() : resolved;
}

} // namespace

NameParts splitName(const std::filesystem::path& fileName)
{
    const std::filesystem::path name = fileName.filename();
    NameParts parts{name.stem().string(), name.extension().string()};
    const std::filesystem::path inner(parts.stem);
    std::string innerExtension = inner.extension().string();
    std::transform(innerExtension.begin(), innerExtension.end(), innerExtension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Example: "backup.tar.gz" splits into "backup.tar" and ".gz"; the inner extension ".tar" then
    // joins to give "backup" and ".tar.gz". The lowercase copy is used only to compare, so the
    // original case is kept.
    if (innerExtension == ".tar" && !parts.extension.empty()) {
        parts.extension = inner.extension().string() + parts.extension;
        parts.stem = inner.stem().string();
    }
    return parts;
}

std::filesystem::path promote(const std::filesystem::path& staged, const std::string& name,
                              const std::filesystem::path& folder, const std::vector<std::filesystem::path>& sources,
                              const FrameTexts& texts)
{
    // Only the final component is used, so a name with directory parts cannot reach outside
    // `folder`.
    const auto [stem, extension] = splitName(std::filesystem::path(name).filename());

    std::vector<std::filesystem::path> inputs;
    inputs.reserve(sources.size());
    for (const auto& source : sources)
        inputs.push_back(comparable(source));

    for (int attempt = 0; attempt < maxPlacementCandidates; ++attempt) {
        // Attempt 0 is the plain name; attempt 1 gives "-converted-2", so the numbers start at 2
        // and the last attempt gives "-converted-10000".
        const std::string candidateName =
            attempt == 0 ? stem + extension : stem + "-converted-" + std::to_string(attempt + 1) + extension;
        const std::filesystem::path candidate = folder / candidateName;
        if (std::find(inputs.begin(), inputs.end(), comparable(candidate)) != inputs.end())
            continue;
        // With flags 0, linkat fails with EEXIST instead of replacing a file. Because the result
        // is linked, not copied, removing the workspace later only drops the staged name, and the
        // placed file stays.
        if (::linkat(AT_FDCWD, staged.c_str(), AT_FDCWD, candidate.c_str(), 0) == 0)
            return candidate;
        // Only a name collision moves on to the next candidate; any other error ends placement at
        // once.
        if (errno != EEXIST)
            throw ConversionFailure::message(texts.unsaved);
    }
    throw ConversionFailure::message(texts.collisions);
}

PlacedResults::PlacedResults(std::filesystem::path folder, std::vector<std::filesystem::path> sources,
                             const FrameTexts& texts)
    : folder_(std::move(folder)), sources_(std::move(sources)), texts_(texts)
{
}

PlacedResults::~PlacedResults()
{
    if (completed_)
        return;
    for (const auto& result : placed_) {
        std::error_code ignored;
        // Errors are ignored so that the destructor never throws while unwinding a failed job.
        std::filesystem::remove(result, ignored);
    }
}

const std::filesystem::path& PlacedResults::place(const std::filesystem::path& staged, const std::string& name)
{
    // If promote throws, nothing is recorded. The returned reference points into placed_, so a
    // later place can invalidate it.
    placed_.push_back(promote(staged, name, folder_, sources_, texts_));
    return placed_.back();
}

std::vector<std::filesystem::path> PlacedResults::complete()
{
    completed_ = true;
    return placed_;
}

std::vector<std::filesystem::path> placeAll(const std::vector<StagedOutput>& staged,
                                            const std::filesystem::path& folder,
                                            const std::vector<std::filesystem::path>& sources,
                                            const CancellationToken& token,
                                            const std::function<void(const std::filesystem::path&)>& placed)
{
    // If the token, a placement or the callback throws, the destructor of `results` removes the
    // files placed so far.
    PlacedResults results(folder, sources, nativeFrameTexts);
    for (const StagedOutput& output : staged) {
        token.check();
        const std::filesystem::path& path = results.place(output.file, output.name);
        if (placed)
            placed(path);
    }
    return results.complete();
}

} // namespace sorvane
