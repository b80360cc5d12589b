#pragma once

#include "core/engine/job_workspace.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sorvane {

class CancellationToken;

// The most names tried for one result: the suggested name, then "-converted-2" ... "-10000".
inline constexpr int maxPlacementCandidates = 10'000;

// Places one staged result in `folder` by hard link under the first free candidate name that is
// not one of `sources`, and returns its path. A link never replaces an existing file.
std::filesystem::path promote(const std::filesystem::path& staged, const std::string& name,
                              const std::filesystem::path& folder, const std::vector<std::filesystem::path>& sources);

// Places every staged result in staging order, checking the token before each. On cancellation
// or any failure the results already placed are removed again before the failure is thrown.
// `placed` is told of each placed file (tests use it to cancel half way).
std::vector<std::filesystem::path> placeAll(const std::vector<StagedOutput>& staged,
                                            const std::filesystem::path& folder,
                                            const std::vector<std::filesystem::path>& sources,
                                            const CancellationToken& token,
                                            const std::function<void(const std::filesystem::path&)>& placed = {});

} // namespace sorvane
