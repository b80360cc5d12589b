#include "universal_fixtures.h"

#include "core/base/conversion_failure.h"
#include "core/universal/archive_listing.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sorvane::universal_testing {

JobOutcome runJob(const Job& job)
{
    JobOutcome outcome;
    // Through the product's entry: the native engine hands universal jobs to the universal engine.
    ConversionEngine engine(withUniversalEngine({}, job.settings));
    CancellationToken token;
    const ProgressCallback progress = [&](std::int64_t completed, std::int64_t total) {
        outcome.progress.emplace_back(completed, total);
        if (job.onProgress)
            job.onProgress(completed, total, token);
    };
    try {
        outcome.outputs = engine.run("universal", job.inputs, job.destination, job.options, token, progress);
    } catch (const ConversionFailure& failure) {
        outcome.failure = failure.description();
        outcome.cancelled = failure.isCancelled();
    } catch (const std::exception& e) {
        outcome.failure = failureDescription(e);
    }
    return outcome;
}

JobOutcome runCapability(const std::string& capabilityID, const std::vector<fs::path>& inputs,
                         const std::optional<fs::path>& destination)
{
    return runJob(Job{inputs, channel::Map{{"capabilityID", capabilityID}}, destination, {}, {}});
}

std::vector<std::string> folderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> fileNames(const std::vector<fs::path>& paths)
{
    std::vector<std::string> names;
    for (const auto& path : paths)
        names.push_back(path.filename().string());
    return names;
}

bool noWorkspaceLeft(const fs::path& folder)
{
    const auto names = folderNames(folder);
    return std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.starts_with(".sorvane-"); });
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> archiveEntries(const fs::path& archive)
{
    const fs::path listing = archive.parent_path() / (".listing-" + archive.filename().string());
    std::vector<std::string> argv{"7zz", "l", "-slt", "-ba", archive.string()};
    std::vector<char*> args;
    for (auto& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, "7zz", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start 7zz; run scripts/install-deps");
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string text = readText(listing);
    fs::remove(listing);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("7zz could not list " + archive.string());
    std::vector<std::string> names;
    for (const auto& entry : universal::parseListing(text)) {
        if (const auto path = entry.find("Path"); path != entry.end())
            names.push_back(path->second);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace sorvane::universal_testing
