#pragma once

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

// The private folder of one job (".sorvane-" + UUID, mode 0700) inside the output folder, and
// the results staged in it. Results reach the user's folder only by placement; the workspace and
// everything in it is removed when this object goes away, whichever way the job ends. The
// workspace records its owning process (file "owner"), and creating one first removes the
// workspaces of that folder whose owner was killed before it could clean up.
class JobWorkspace {
public:
    // 1 GiB: staged results together may reach this many bytes and not exceed it.
    static constexpr std::uint64_t defaultOutputBudget = std::uint64_t{1} << 30;

    // Removes the folder's stale workspaces, then creates this one (no intermediate folders) with
    // its owner record. Throws std::system_error.
    JobWorkspace(const std::filesystem::path& outputFolder, std::uint64_t outputBudget = defaultOutputBudget);
    ~JobWorkspace();
    JobWorkspace(const JobWorkspace&) = delete;
    JobWorkspace& operator=(const JobWorkspace&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::vector<StagedOutput>& staged() const { return staged_; }

    // Writes one result into the workspace after checking the token, that it is not empty and
    // that the job stays within its output budget.
    void stage(std::span<const std::uint8_t> bytes, const std::string& name, const CancellationToken& token);

    // Serialises a PDF, checks that the bytes open again with the same non-zero page count, and
    // stages them.
    void stagePDF(const std::string& name, const PdfDocument& document, const CancellationToken& token);

private:
    std::filesystem::path path_;
    std::uint64_t budget_;
    std::uint64_t stagedBytes_ = 0;
    std::vector<StagedOutput> staged_;
};

} // namespace sorvane
