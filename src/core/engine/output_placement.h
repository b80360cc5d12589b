#pragma once

#include "core/engine/job_frame.h"
#include "core/engine/job_workspace.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sorvane {

class CancellationToken;

// The most names tried for one result: the suggested name, then "-converted-2" ... "-10000".
inline constexpr int maxPlacementCandidates = 10'000;

// A file name split into its stem and its extension (with its point, or empty). A compressed
// tar keeps its two extensions together ("backup.tar.gz" is "backup" and ".tar.gz"), so that a
// numbered name reads "backup-converted-2.tar.gz".
struct NameParts {
    std::string stem;
    std::string extension;
};
NameParts splitName(const std::filesystem::path& fileName);

// Places one staged result in `folder` by hard link under the first free candidate name that is
// not one of `sources`, and returns its path. A link never replaces an existing file. Only the
// last component of `name` counts, so that a name can never reach outside the folder.
std::filesystem::path promote(const std::filesystem::path& staged, const std::string& name,
                              const std::filesystem::path& folder, const std::vector<std::filesystem::path>& sources,
                              const FrameTexts& texts = nativeFrameTexts);

// The results one job has placed so far. Unless the job completes, they are removed again when
// this goes away, so a failed or cancelled job leaves nothing in the output folder.
class PlacedResults {
public:
    PlacedResults(std::filesystem::path folder, std::vector<std::filesystem::path> sources, const FrameTexts& texts);
    ~PlacedResults();
    PlacedResults(const PlacedResults&) = delete;
    PlacedResults& operator=(const PlacedResults&) = delete;

    // Places one result (promote) and remembers it.
    const std::filesystem::path& place(const std::filesystem::path& staged, const std::string& name);
    // The job has completed: keeps the results and returns them in placement order.
    std::vector<std::filesystem::path> complete();

private:
    std::filesystem::path folder_;
    std::vector<std::filesystem::path> sources_;
    const FrameTexts& texts_;
    std::vector<std::filesystem::path> placed_;
    bool completed_ = false;
};

// Places every staged result in staging order, checking the token before each. On cancellation
// or any failure the results already placed are removed again before the failure is thrown.
// `placed` is told of each placed file (tests use it to cancel half way).
std::vector<std::filesystem::path> placeAll(const std::vector<StagedOutput>& staged,
                                            const std::filesystem::path& folder,
                                            const std::vector<std::filesystem::path>& sources,
                                            const CancellationToken& token,
                                            const std::function<void(const std::filesystem::path&)>& placed = {});

} // namespace sorvane
