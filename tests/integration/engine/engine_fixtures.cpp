#include "engine_fixtures.h"

#include <algorithm>

namespace sorvane::test {

bool noWorkspaceLeft(const fs::path& folder)
{
    const auto names = folderNames(folder);
    return std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.rfind(".sorvane-", 0) == 0; });
}

RunOutcome runEngine(const std::string& action, const std::vector<fs::path>& inputs, const channel::Map& options,
                     const std::optional<fs::path>& destination, EngineSettings settings, CancellationToken* token)
{
    RunOutcome outcome;
    ConversionEngine engine(std::move(settings));
    CancellationToken ownToken;
    ProgressCallback progress = [&](std::int64_t completed, std::int64_t total) {
        outcome.progress.emplace_back(completed, total);
    };
    try {
        outcome.outputs = engine.run(action, inputs, destination, options, token ? *token : ownToken, progress);
    } catch (const ConversionFailure& failure) {
        outcome.failure = failure.description();
        outcome.cancelled = failure.isCancelled();
    } catch (const std::exception& e) {
        outcome.failure = failureDescription(e);
    }
    return outcome;
}

std::vector<std::string> fileNames(const std::vector<fs::path>& paths)
{
    std::vector<std::string> names;
    for (const auto& path : paths)
        names.push_back(path.filename().string());
    return names;
}

} // namespace sorvane::test
