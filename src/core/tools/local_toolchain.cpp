#include "core/tools/local_toolchain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/platform/uuid.h"
#include "core/tools/sandbox_arguments.h"
#include "core/tools/socket_filter.h"
#include "core/tools/supervised_process.h"

namespace sorvane {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds pollDuration{40};
static_assert(pollDuration.count() == static_cast<long long>(LocalToolchain::pollInterval * 1000 + 0.5));

constexpr const char* logPrefix = ".process-";
constexpr const char* logSuffix = ".log";
constexpr const char* socketFolderPrefix = "/tmp/sv-";
constexpr std::size_t socketFolderIdLength = 8;
constexpr const char* sandboxReportPrefix = "bwrap: ";

[[noreturn]] void throwSystemError(int error, const std::string& context)
{
    throw std::system_error(error, std::generic_category(), context);
}

std::string freshUuidText()
{
    return Uuid::random().text();
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The log: created empty with permissions 0600; an existing file is never reused.
FileDescriptor createLog(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throwSystemError(errno, path.string());
    if (::fchmod(fd, 0600) != 0) {
        const int error = errno;
        ::close(fd);
        throwSystemError(error, path.string());
    }
    return FileDescriptor(fd);
}

std::filesystem::path canonicalOrPlain(const std::filesystem::path& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr)
        return resolved;
    return path;
}

// ".engine-tmp": created with intermediate folders and permissions 0700; an existing one is reused.
void createTemporaryFolder(const std::filesystem::path& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return;
    std::filesystem::create_directories(path.parent_path());
    if (::mkdir(path.c_str(), 0700) != 0) {
        if (errno == EEXIST && std::filesystem::is_directory(path, error))
            return;
        throwSystemError(errno, path.string());
    }
    if (::chmod(path.c_str(), 0700) != 0)
        throwSystemError(errno, path.string());
}

// soffice's private socket folder, "/tmp/sv-" and eight characters of a fresh UUID, mode 0700;
// removed however the run ends.
class SocketFolder {
public:
    SocketFolder() : path_(socketFolderPrefix + freshUuidText().substr(0, socketFolderIdLength))
    {
        if (::mkdir(path_.c_str(), 0700) != 0)
            throwSystemError(errno, path_.string());
        if (::chmod(path_.c_str(), 0700) != 0) {
            const int error = errno;
            ::rmdir(path_.c_str());
            throwSystemError(error, path_.string());
        }
    }
    ~SocketFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    SocketFolder(const SocketFolder&) = delete;
    SocketFolder& operator=(const SocketFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::optional<std::uint64_t> logSize(const FileDescriptor& log)
{
    struct stat info {};
    if (::fstat(log.get(), &info) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

bool overLimit(const FileDescriptor& log)
{
    const auto size = logSize(log);
    return size && *size > LocalToolchain::logLimit;
}

// Keeps the file on disk within the limit too: the tool wrote past it between two polls. Called
// once the tool has ended, so that nothing writes at its old offset afterwards.
void trimToLimit(const FileDescriptor& log)
{
    if (::ftruncate(log.get(), static_cast<off_t>(LocalToolchain::logLimit)) != 0) {
        // ignored: the run fails with the cap's message either way
    }
}

std::vector<std::uint8_t> readLog(const FileDescriptor& log)
{
    struct stat info {};
    if (::fstat(log.get(), &info) != 0)
        throwSystemError(errno, "log file");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::pread(log.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError(errno, "log file");
        }
        if (count == 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    bytes.resize(done);
    return bytes;
}

// The exit status as the macOS runner reports it: the exit code, or the signal that ended it.
int exitStatus(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return WTERMSIG(waitStatus);
    return waitStatus;
}

// bwrap's own complaint, the last line of the log that starts with "bwrap: ".
std::string sandboxReason(const std::vector<std::uint8_t>& log, int waitStatus)
{
    const std::string text(log.begin(), log.end());
    std::string reason;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const auto line = std::string_view(text).substr(start, end - start);
        if (line.starts_with(sandboxReportPrefix))
            reason = line.substr(std::string_view(sandboxReportPrefix).size());
        start = end + 1;
    }
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ' || reason.back() == '\r'))
        reason.pop_back();
    if (!reason.empty())
        return reason;
    if (WIFSIGNALED(waitStatus))
        return "bwrap ended by signal " + std::to_string(WTERMSIG(waitStatus));
    return "bwrap exited with status " + std::to_string(exitStatus(waitStatus));
}

bool elapsedReached(Clock::time_point start, double timeout)
{
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    return !(elapsed < timeout); // a time-out that is not a number counts as none left
}

} // namespace

std::string LocalToolchain::missingToolText(const std::string& tool)
{
    return "Install " + tool + " to use this local operation, then reopen the file.";
}

std::string LocalToolchain::rejectedExitText(const std::string& tool, int status)
{
    return tool + " could not process this file (exit " + std::to_string(status)
        + "). Check that the file is valid and the selected options fit its content.";
}

std::string LocalToolchain::sandboxFailureText(const std::string& tool, const std::string& reason)
{
    return tool + " could not start in the sandbox (" + reason
        + "). Check that bwrap may create namespaces on this system, then reopen the file.";
}

std::optional<std::filesystem::path> LocalToolchain::find(const std::string& tool)
{
    return ToolLocations::find(tool);
}

std::vector<std::uint8_t> LocalToolchain::run(const std::string& tool,
                                              const std::vector<std::string>& arguments,
                                              const std::filesystem::path& in,
                                              CancellationToken& token,
                                              double timeout,
                                              const std::map<std::string, std::string>& environment,
                                              const std::set<int>& accepted,
                                              const std::optional<std::filesystem::path>& writableRoot)
{
    // 1. The tool, and the sandbox without which no tool runs.
    const auto invocation = ToolLocations::resolve(tool, arguments);
    if (!invocation)
        throw ConversionFailure::message(missingToolText(tool));
    const auto sandbox = ToolLocations::sandboxProgram();
    if (!sandbox)
        throw ConversionFailure::message(missingToolText(sandboxTool));

    // 2. The log file.
    const auto workingDirectory = std::filesystem::absolute(in);
    const FileDescriptor log = createLog(workingDirectory / (logPrefix + freshUuidText() + logSuffix));

    // 3. The writable root, canonical when it can be resolved.
    const auto root = canonicalOrPlain(writableRoot.value_or(workingDirectory));
    std::error_code error;
    const bool rootExists = std::filesystem::is_directory(root, error);

    // 4. The macOS profile has no counterpart to build: bwrap takes arguments (step 6), and
    // SandboxArguments::profile keeps the profile's text as the statement of what they guarantee.
    // 5. soffice: its socket folder and the argument that points it there.
    std::optional<SocketFolder> socketFolder;
    std::vector<std::string> toolArguments;
    if (tool == officeTool) {
        socketFolder.emplace();
        toolArguments.push_back(SandboxArguments::officeSocketArgument(socketFolder->path()));
    }
    toolArguments.insert(toolArguments.end(), invocation->arguments.begin(), invocation->arguments.end());

    // 6. The confined command line.
    SandboxRequest request;
    request.sandboxProgram = *sandbox;
    request.tool = invocation->program;
    request.toolArguments = std::move(toolArguments);
    request.workingDirectory = workingDirectory;
    if (rootExists)
        request.writableRoot = root;
    if (socketFolder) {
        request.socketFolder = socketFolder->path();
        request.pipeFolder = SandboxArguments::officePipeFolder(canonicalOrPlain(workingDirectory), root,
                                                                canonicalOrPlain("/var/tmp"));
    }
    request.statusDescriptor = SupervisedProcess::statusDescriptor;
    const FileDescriptor socketFilter(SocketFilter::descriptor(tool == officeTool));
    request.filterDescriptor = SupervisedProcess::filterDescriptor;

    // 7-8. The temporary folder and the environment.
    const auto temporaryFolder = workingDirectory / temporaryFolderName;
    createTemporaryFolder(temporaryFolder);
    SupervisedProcess::Launch launch;
    launch.arguments = SandboxArguments::bubblewrapArguments(request);
    launch.environment = SandboxArguments::environment(SandboxArguments::hostEnvironment(), temporaryFolder, environment);
    launch.workingDirectory = workingDirectory;
    launch.logDescriptor = log.get();
    launch.socketFilter = socketFilter.get();

    // 9-10. Start unless cancelled.
    token.check();
    SupervisedProcess child = SupervisedProcess::start(launch);
    const auto started = Clock::now();

    // 11-12. Supervise; every failure stops the child (and its namespace) first.
    bool exited = child.waitForExit(std::chrono::milliseconds(0));
    while (!exited) {
        if (token.isCancelled()) {
            child.stop();
            throw ConversionFailure::cancelled();
        }
        if (elapsedReached(started, timeout)) {
            child.stop();
            throw ConversionFailure::message(timedOutText);
        }
        if (overLimit(log)) {
            child.stop();
            trimToLimit(log);
            throw ConversionFailure::message(tooMuchOutputText);
        }
        exited = child.waitForExit(pollDuration);
    }

    // 13. A tool that wrote past the cap and exited between two polls fails the same way: the cap
    // does not depend on timing.
    if (overLimit(log)) {
        trimToLimit(log);
        throw ConversionFailure::message(tooMuchOutputText);
    }
    if (::fsync(log.get()) != 0)
        throwSystemError(errno, "log file");
    auto bytes = readLog(log);
    // bwrap reports the tool's exit code only when the tool ran; without it, the sandbox itself
    // failed and the exit status says nothing about the file.
    if (child.statusReport().find("\"exit-code\"") == std::string::npos)
        throw ConversionFailure::message(sandboxFailureText(tool, sandboxReason(bytes, child.waitStatus())));
    const int status = exitStatus(child.waitStatus());
    if (accepted.contains(status))
        return bytes;
    throw ConversionFailure::message(rejectedExitText(tool, status));
}

} // namespace sorvane
