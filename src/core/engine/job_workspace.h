#pragma once

#include "core/engine/job_frame.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace sorvane {

class CancellationToken;
class PdfDocument;

// One staged result: the file in the workspace and the name it is placed under.
struct StagedOutput {
    std::filesystem::path file;
    std::string name;
};

// A folder that a native action stages its results in, each under a fresh UUID with the name it is
// to be placed under beside it, and the job's output budget. A job's own workspace is one; a
// catalog route that runs a native action stages into its folder inside the catalog job's
// workspace.
class StagingArea {
public:
    // Stages into an existing folder, which it neither creates nor removes.
    StagingArea(std::filesystem::path folder, std::uint64_t outputBudget = defaultOutputBudget);

    const std::filesystem::path& path() const { return path_; }
    const std::vector<StagedOutput>& staged() const { return staged_; }

    // Writes one result into the folder after checking the token, that it is not empty and that
    // the job stays within its output budget.
    void stage(std::span<const std::uint8_t> bytes, const std::string& name, const CancellationToken& token);

    // Serialises a PDF, checks that the bytes open again with the same non-zero page count, and
    // stages them.
    void stagePDF(const std::string& name, const PdfDocument& document, const CancellationToken& token);

private:
    std::filesystem::path path_;
    OutputBudget budget_;
    std::vector<StagedOutput> staged_;
};

// The private folder of one job (".sorvane-" + UUID, mode 0700) inside the output folder, and
// the results staged in it. Every engine's jobs work here. Results reach the user's folder only by
// placement; the workspace and everything in it is removed when this object goes away, whichever
// way the job ends. The workspace records its owning process (file "owner"), and creating one
// first removes the workspaces of that folder whose owner was killed before it could clean up.
class JobWorkspace : public StagingArea {
public:
    // Staged results together may reach this many bytes and not exceed it.
    static constexpr std::uint64_t defaultOutputBudget = sorvane::defaultOutputBudget;

    // Removes the folder's stale workspaces, then creates this one (no intermediate folders) with
    // its owner record. Throws std::system_error.
    JobWorkspace(const std::filesystem::path& outputFolder, std::uint64_t outputBudget = defaultOutputBudget);
    ~JobWorkspace();
    JobWorkspace(const JobWorkspace&) = delete;
    JobWorkspace& operator=(const JobWorkspace&) = delete;

    // A new folder "item-" + index inside the workspace, for the work on one input. Throws
    // std::system_error, also when it exists already.
    std::filesystem::path itemFolder(std::size_t index) const;
};

} // namespace sorvane
