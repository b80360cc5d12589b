#include "core/tools/image_magick_check.h"

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/tools/local_toolchain.h"
#include "core/tools/tool_locations.h"

#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include <sys/stat.h>

namespace sorvane {

namespace {

constexpr const char* convertTool = "convert";
constexpr std::string_view versionLine = "Version: ImageMagick ";
constexpr double versionTimeout = 10; // seconds

// A program file as it is now: a replaced or rewritten program is a different key.
using FileKey = std::tuple<std::string, dev_t, ino_t, off_t, std::int64_t>;

std::mutex answersMutex;
std::map<FileKey, bool> answers;

std::optional<FileKey> keyOf(const std::filesystem::path& program)
{
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0)
        return std::nullopt;
    const std::int64_t modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return FileKey{program.string(), info.st_dev, info.st_ino, info.st_size, modified};
}

// A private working folder for the one run, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-check-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The program's answer, or nothing when it could not be asked (no sandbox, no folder, ...).
std::optional<bool> ask()
{
    const ScratchFolder folder;
    if (folder.path().empty())
        return std::nullopt;
    // Whatever the exit status, the printed version line decides.
    std::set<int> anyStatus;
    for (int status = 0; status < 256; ++status)
        anyStatus.insert(status);
    CancellationToken token;
    try {
        const std::vector<std::uint8_t> log = LocalToolchain::run({.tool = convertTool,
                                                                   .arguments = {"-version"},
                                                                   .workingFolder = folder.path(),
                                                                   .timeout = versionTimeout,
                                                                   .acceptedExitCodes = anyStatus},
                                                                  token);
        return std::string_view(reinterpret_cast<const char*>(log.data()), log.size()).starts_with(versionLine);
    } catch (const ConversionFailure& failure) {
        // A program that hangs or floods its output is no ImageMagick; one that could not be
        // started at all (no sandbox) gives no answer.
        const std::string text = failure.description();
        if (text == LocalToolchain::timedOutText || text == LocalToolchain::tooMuchOutputText)
            return false;
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

bool convertIsImageMagick()
{
    const std::optional<std::filesystem::path> program = ToolLocations::locate(convertTool);
    if (!program)
        return false;
    const std::optional<FileKey> key = keyOf(*program);
    if (!key)
        return false;
    {
        std::lock_guard lock(answersMutex);
        if (const auto found = answers.find(*key); found != answers.end())
            return found->second;
    }
    const std::optional<bool> answer = ask();
    if (!answer)
        return false;
    std::lock_guard lock(answersMutex);
    answers[*key] = *answer;
    return *answer;
}

} // namespace sorvane
