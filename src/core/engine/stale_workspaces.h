#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane {

// Job workspaces left behind by a process that was killed before it could remove them.

// The name of the file in a workspace that records its owner (WorkspaceOwner).
inline constexpr const char* workspaceOwnerFile = "owner";

// Whether a name is a workspace's: ".sorvane-" followed by a UUID in its text form.
bool isWorkspaceName(std::string_view name);

// Removes, in `folder`, every workspace of the current user whose recorded owner is certainly gone,
// and every one that a job killed before it recorded its owner left empty (unchanged for a minute).
// Workspaces of a running job, of another machine or with content but no readable record are left
// alone; symbolic links are never followed. Never throws; returns how many workspaces were removed.
std::size_t removeStaleWorkspaces(const std::filesystem::path& folder) noexcept;

} // namespace sorvane
