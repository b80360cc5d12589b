#include "core/engine/job_workspace.h"

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/engine/stale_workspaces.h"
#include "core/engine/workspace_owner.h"
#include "core/platform/pdf_document.h"
#include "core/platform/uuid.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

namespace {

[[noreturn]] void throwErrno()
{
    throw std::system_error(errno, std::generic_category());
}

// Writes the bytes to a temporary name and renames it into place, so a staged file is either
// complete or absent. The mode is the usual one for new files (the umask applies): the placed
// result is this very file, and the private workspace folder already hides it while staged.
void writeAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes)
{
    const std::filesystem::path partial = file.string() + ".partial";
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throwErrno();
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            ::unlink(partial.c_str());
            throw std::system_error(error, std::generic_category());
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || ::rename(partial.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(partial.c_str());
        throw std::system_error(error, std::generic_category());
    }
}

// Removes a tree whatever the modes inside it (a tool may leave a folder without write
// permission); errors are ignored.
void removeTree(const std::filesystem::path& root)
{
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
    }
    std::filesystem::remove_all(root, error);
}

} // namespace

StagingArea::StagingArea(std::filesystem::path folder, std::uint64_t outputBudget)
    : path_(std::move(folder)), budget_(outputBudget, nativeFrameTexts.overBudget)
{
}

JobWorkspace::JobWorkspace(const std::filesystem::path& outputFolder, std::uint64_t outputBudget)
    : StagingArea(outputFolder / (".sorvane-" + Uuid::random().text()), outputBudget)
{
    const std::filesystem::path& folder = path();
    // Workspaces that killed jobs left in this folder go first.
    removeStaleWorkspaces(outputFolder);
    if (::mkdir(folder.c_str(), 0700) != 0)
        throwErrno();
    try {
        // The mode given to mkdir is narrowed by the umask; the workspace is private either way.
        if (::chmod(folder.c_str(), 0700) != 0)
            throwErrno();
        // Who owns the workspace, so that a later job can remove it if this process is killed.
        const std::string owner = WorkspaceOwner::current().text();
        writeAtomically(folder / workspaceOwnerFile,
                        std::span(reinterpret_cast<const std::uint8_t*>(owner.data()), owner.size()));
    } catch (...) {
        removeTree(folder);
        throw;
    }
}

JobWorkspace::~JobWorkspace()
{
    removeTree(path());
}

std::filesystem::path JobWorkspace::itemFolder(std::size_t index) const
{
    const std::filesystem::path item = path() / ("item-" + std::to_string(index));
    std::error_code error;
    if (!std::filesystem::create_directory(item, error))
        throw std::system_error(error ? error : std::make_error_code(std::errc::file_exists));
    return item;
}

void StagingArea::stage(std::span<const std::uint8_t> bytes, const std::string& name, const CancellationToken& token)
{
    token.check();
    if (bytes.empty())
        throw ConversionFailure::message("The conversion produced an empty file.");
    budget_.add(bytes.size());
    const std::filesystem::path file = path_ / Uuid::random().text();
    writeAtomically(file, bytes);
    staged_.push_back(StagedOutput{file, name});
}

void StagingArea::stagePDF(const std::string& name, const PdfDocument& document, const CancellationToken& token)
{
    const auto unverified = [] { return ConversionFailure::message("The resulting PDF could not be verified."); };
    const std::vector<std::uint8_t> bytes = document.save();
    if (bytes.empty())
        throw unverified();
    // Read where it is: the bytes outlive the reopened document.
    const std::optional<PdfDocument> reopened = PdfDocument::openInPlace(bytes);
    if (!reopened || reopened->isLocked() || reopened->pageCount() != document.pageCount() ||
        reopened->pageCount() == 0) {
        throw unverified();
    }
    stage(bytes, name, token);
}

} // namespace sorvane
