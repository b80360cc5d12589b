/*
 * Runs universal jobs the way the product receives them and records what happened. runJob builds a
 * JobEngine from the job's settings, sends the job as a wire request, and keeps every progress
 * report, the outputs, or the failure text and whether it was a cancellation. The other helpers
 * name results, look for leftover workspaces and list an archive through 7zz.
 */
#include "universal_fixtures.h"

#include "core/base/conversion_failure.h"
#include "core/universal/archive_listing.h"
#include "support/run_program.h"

#include <algorithm>
#include <stdexcept>

namespace sorvane::universal_testing {

void runTool(const std::vector<std::string>& argv)
{
    const auto run = test::runProgram(argv);
    if (run.exit != 0)
        throw std::runtime_error(argv.front() + " failed: " + run.err);
}

JobOutcome runJob(const Job& job)
{
    JobOutcome outcome;
    // Through the product's entry, with the job as the channel carries it.
    JobEngine engine({}, job.settings);
    CancellationToken token;
    // The callback shares its token with engine.run, so a test's onProgress that cancels it stops
    // the running job.
    const ProgressCallback progress = [&](std::int64_t completed, std::int64_t total) {
        outcome.progress.emplace_back(completed, total);
        if (job.onProgress)
            job.onProgress(completed, total, token);
    };
    try {
        outcome.outputs =
            engine.run(JobRequest::fromWire("universal", job.inputs, job.destination, job.options), token, progress);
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
    // A workspace is recognised by its .sorvane- name prefix.
    return std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.starts_with(".sorvane-"); });
}

std::vector<std::string> archiveEntries(const fs::path& archive)
{
    // -slt prints each entry as key = value lines, which parseListing splits. Entries without a
    // Path are skipped, and sorting makes the result independent of the archive's order.
    const auto listing = test::runProgram({"7zz", "l", "-slt", "-ba", archive.string()});
    if (listing.exit != 0)
        throw std::runtime_error("7zz could not list " + archive.string() + ": " + listing.out + listing.err);
    std::vector<std::string> names;
    for (const auto& entry : universal::parseListing(listing.out)) {
        if (const auto path = entry.find("Path"); path != entry.end())
            names.push_back(path->second);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace sorvane::universal_testing
