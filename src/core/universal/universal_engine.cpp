#include "core/universal/universal_engine.h"

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/base/job_activity.h"
#include "core/dispatch/ordered_work.h"
#include "core/engine/activity_reporter.h"
#include "core/engine/job_workspace.h"
#include "core/engine/output_placement.h"
#include "core/engine/recent_workspace_folders.h"
#include "core/files/file_inspector.h"
#include "core/universal/capability_catalog.h"
#include "core/universal/checks_ahead.h"
#include "core/universal/result_checks.h"
#include "core/universal/result_placement.h"

#include <algorithm>
#include <span>
#include <string>

namespace sorvane {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t minInputs = 1;
constexpr std::size_t maxInputs = 100;

// One output in the workspace and the input whose name a "result." output takes.
struct Output {
    fs::path file;
    fs::path input;
};

// The row of the capability as the catalog offers it for these files, which must be able to run.
universal::CapabilityRow offeredRow(const std::vector<FileInfo>& files, const std::string& id)
{
    std::vector<FileCapability> offer = CapabilityCatalog::formats(files);
    for (auto& capability : CapabilityCatalog::tools(files))
        offer.push_back(std::move(capability));
    const auto it = std::find_if(offer.begin(), offer.end(), [&](const FileCapability& c) { return c.id == id; });
    auto row = CapabilityCatalog::offeredRow(files, id);
    if (it == offer.end() || !row)
        throw ConversionFailure::message(UniversalEngine::notApplicableText);
    if (it->requirement)
        throw ConversionFailure::message(*it->requirement);
    return std::move(*row);
}

// Submits units 0 ... count - 1 in order, taking the oldest results back whenever the work is
// full and all of them at the end.
template <typename Work, typename Take, typename Submit>
void submitEach(std::size_t count, CancellationToken& token, Work& work, Take& takeOldest, Submit submit)
{
    for (std::size_t i = 0; i < count; ++i) {
        token.check();
        while (work.full())
            takeOldest();
        submit(i);
    }
    while (!work.empty())
        takeOldest();
}

// Runs the row once per input, each in a folder of its own, with the inputs in parallel on the
// processors; `done` takes each input's results on the job's thread in input order, as a serial
// loop would. The token is checked before each input is started and before its results are
// taken; a cancelled or failed input stops the job, and the inputs already started end first.
template <typename Done>
void convertEach(const universal::CapabilityRow& row, const std::vector<FileInfo>& files, const JobWorkspace& workspace,
                 const JobRequest& request, CancellationToken& token, Done done)
{
    // Declared before the work, which it outlives: a unit still running reports to it.
    ActivityReporter activity(&request.activity, request.inputs);
    const std::size_t workers = OrderedWork<std::vector<fs::path>>::defaultWorkers();
    OrderedWork<std::vector<fs::path>> work(std::min(workers, files.size()), workers + 1);
    std::size_t taken = 0;
    auto takeOldest = [&] {
        activity.waitingFor(taken);
        std::vector<fs::path> results = work.takeFront();
        token.check();
        done(taken++, std::move(results));
    };
    try {
        submitEach(files.size(), token, work, takeOldest, [&](std::size_t i) {
            work.submit([&row, &files, &request, &token, i, item = workspace.itemFolder(i), sink = activity.sinkFor(i),
                         checks = universal::ChecksAhead::current()] {
                const UnitProgress listening(sink);
                const universal::ChecksAhead::Use checksAhead(checks);
                const std::span<const FileInfo> one(&files[i], 1);
                return row.handler({one, row.name(), row.ext, item, request.options, token});
            });
        });
    } catch (...) {
        // The job ends with this failure; an input still in work (a long encode) stops at once
        // instead of running to an end nobody takes.
        token.cancel();
        throw;
    }
}

} // namespace

UniversalEngine::UniversalEngine(UniversalSettings settings) : settings_(settings) {}

std::vector<fs::path> UniversalEngine::run(const JobRequest& request, CancellationToken& token,
                                           const ProgressCallback& progress)
{
    const std::vector<fs::path>& inputs = request.inputs;
    const std::optional<std::string>& id = request.capabilityID;
    if (inputs.size() < minInputs || inputs.size() > maxInputs || !id)
        throw ConversionFailure::message(chooseCapabilityText);

    std::vector<FileInfo> files;
    files.reserve(inputs.size());
    for (const auto& input : inputs)
        files.push_back(FileInspector::inspect(input));
    const universal::CapabilityRow row = offeredRow(files, *id);

    const fs::path folder = resolveOutputFolder(request.destination, inputs.front(), universal::frameTexts);
    RecentWorkspaceFolders(settings_.recentFolders).remember(folder);
    const JobWorkspace workspace(folder);
    // Declared after the workspace: a check still held ends before the workspace goes.
    universal::ChecksAhead checks(workspace.path());
    const universal::ChecksAhead::Use checksAhead(&checks);
    const auto total = static_cast<std::int64_t>(files.size());

    std::vector<Output> outputs;
    if (row.combined) {
        for (auto& file : row.handler({files, row.name(), row.ext, workspace.path(), request.options, token}))
            outputs.push_back({std::move(file), files.front().url});
        if (progress)
            progress(total, total);
    } else {
        convertEach(row, files, workspace, request, token, [&](std::size_t i, std::vector<fs::path> results) {
            for (auto& file : results)
                outputs.push_back({std::move(file), files[i].url});
            if (progress)
                progress(static_cast<std::int64_t>(i) + 1, total);
        });
    }
    if (outputs.empty())
        throw ConversionFailure::message(noOutputText);

    std::vector<fs::path> sources;
    for (const FileInfo& file : files)
        sources.push_back(file.url);
    PlacedResults placed(folder, sources, universal::frameTexts);
    OutputBudget budget(settings_.outputLimit, universal::frameTexts.overBudget);
    for (const Output& output : outputs) {
        token.check();
        budget.add(universal::outputSize(output.file));
        universal::verify(output.file, workspace.path(), token);
        placed.place(output.file, universal::finalName(output.file, output.input));
    }
    return placed.complete();
}

} // namespace sorvane
