#include "core/universal/result_placement.h"

#include "core/base/conversion_failure.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::universal {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view resultPrefix = "result.";

// Inputs may be named through symbolic links or relative parts; compare resolved paths.
fs::path comparable(const fs::path& path)
{
    std::error_code ignored;
    fs::path resolved = fs::weakly_canonical(path, ignored);
    return resolved.empty() ? path.lexically_normal() : resolved;
}

} // namespace

std::string finalName(const fs::path& output, const fs::path& producingInput)
{
    const std::string name = output.filename().string();
    if (!name.starts_with(resultPrefix))
        return name;
    return producingInput.stem().string() + name.substr(resultPrefix.size() - 1);
}

std::uint64_t outputSize(const fs::path& output)
{
    struct stat status {};
    if (::lstat(output.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 1)
        throw ConversionFailure::message(unverifiedOutputText);
    return static_cast<std::uint64_t>(status.st_size);
}

fs::path placeResult(const fs::path& output, const std::string& name, const fs::path& folder,
                     const std::vector<fs::path>& inputs)
{
    // Only the last component, so that a name can never reach outside the folder.
    const std::string fileName = fs::path(name).filename().string();
    const auto point = fileName.rfind('.');
    const bool hasExtension = point != std::string::npos && point > 0;
    const std::string stem = hasExtension ? fileName.substr(0, point) : fileName;
    const std::string extension = hasExtension ? fileName.substr(point) : std::string();

    std::vector<fs::path> sources;
    sources.reserve(inputs.size());
    for (const auto& input : inputs)
        sources.push_back(comparable(input));

    for (int k = 1; k <= maxNameCandidates; ++k) {
        const std::string candidateName = k == 1 ? fileName : stem + "-converted-" + std::to_string(k) + extension;
        const fs::path candidate = folder / candidateName;
        if (std::find(sources.begin(), sources.end(), comparable(candidate)) != sources.end())
            continue;
        if (::linkat(AT_FDCWD, output.c_str(), AT_FDCWD, candidate.c_str(), 0) == 0)
            return candidate;
        if (errno != EEXIST)
            throw ConversionFailure::message(unsavedResultText);
    }
    throw ConversionFailure::message(collisionsText);
}

} // namespace sorvane::universal
