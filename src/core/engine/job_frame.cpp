/*
 * Resolves and checks the folder a job's results go to, and keeps the running byte total of those
 * results against a limit.
 */
#include "core/engine/job_frame.h"

#include "core/base/conversion_failure.h"

#include <cerrno>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

std::filesystem::path resolveOutputFolder(const std::optional<std::filesystem::path>& destination,
                                          const std::filesystem::path& firstInput, const FrameTexts& texts)
{
    // The parent of a bare name such as "a.pdf" is empty, so it fails as not writable.
    std::filesystem::path folder = destination ? *destination : firstInput.parent_path();
    if (folder.empty())
        throw ConversionFailure::message(texts.notWritable);
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ignored);
    if (absolute.empty())
        throw ConversionFailure::message(texts.notWritable);
    folder = absolute.lexically_normal();
    // When the links cannot be resolved, the normalized absolute path is kept.
    if (std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, ignored); !resolved.empty())
        folder = resolved;
    struct stat status {};
    // A folder that cannot be stat'ed, such as a missing one, throws the system error rather than
    // the notWritable text.
    if (::stat(folder.c_str(), &status) != 0)
        throw std::system_error(errno, std::generic_category());
    // The folder must allow both writing and searching.
    if (!S_ISDIR(status.st_mode) || ::access(folder.c_str(), W_OK | X_OK) != 0)
        throw ConversionFailure::message(texts.notWritable);
    return folder;
}

void OutputBudget::add(std::uint64_t bytes)
{
    // The limit is inclusive: a total equal to it passes.
    total_ += bytes;
    if (total_ > limit_)
        throw ConversionFailure::message(overBudgetText_);
}

} // namespace sorvane
