#include "core/universal/result_placement.h"

#include "core/base/conversion_failure.h"

#include <sys/stat.h>

namespace sorvane::universal {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view resultPrefix = "result.";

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

} // namespace sorvane::universal
