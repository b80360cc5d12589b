#include "core/tools/local_toolchain.h"

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/base/internal_error.h"
#include "core/platform/platform_module.h"
#include "core/platform/uuid.h"
#include "core/tools/file_descriptor.h"
#include "core/tools/image_magick_check.h"
#include "core/tools/sandbox_arguments.h"
#include "core/tools/socket_filter.h"
#include "core/tools/supervised_process.h"
#include "core/tools/tool_log.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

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
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    SocketFolder(SocketFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    SocketFolder& operator=(SocketFolder&&) = delete;
    SocketFolder(const SocketFolder&) = delete;
    SocketFolder& operator=(const SocketFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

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

// Everything a run sets up before the tool starts; released (the socket folder removed, the
// descriptors closed) however the run ends, after the child has been stopped.
struct PreparedRun {
    ToolLog log;
    std::optional<SocketFolder> socketFolder;
    FileDescriptor socketFilter;
    SupervisedProcess::Launch launch;
};

// "magick" found as ImageMagick 6's convert, which is accepted only when it is ImageMagick.
bool unconfirmedImageMagick(const std::string& tool)
{
    return tool == "magick" && !ToolLocations::locate(tool) && !convertIsImageMagick();
}

// Steps 1-8: the tool and the sandbox program, the log, the writable root, soffice's socket
// folder, the confined command line, the temporary folder and the environment; for a held run,
// the library preloaded into the tool.
PreparedRun prepareSandbox(const ToolRequest& request, const std::optional<std::filesystem::path>& preload = {})
{
    // 1. The tool, and the sandbox without which no tool runs.
    const auto invocation = ToolLocations::resolve(request.tool, request.arguments);
    if (!invocation || unconfirmedImageMagick(request.tool))
        throw ConversionFailure::message(LocalToolchain::missingToolText(request.tool));
    const auto sandbox = ToolLocations::sandboxProgram();
    if (!sandbox)
        throw ConversionFailure::message(LocalToolchain::missingToolText(LocalToolchain::sandboxTool));

    // 2. The log file.
    const auto workingDirectory = std::filesystem::absolute(request.workingFolder);
    PreparedRun prepared{ToolLog::create(workingDirectory / (logPrefix + freshUuidText() + logSuffix)),
                         std::nullopt,
                         FileDescriptor(),
                         {}};

    // 3. The writable root, canonical when it can be resolved.
    const auto root = canonicalOrPlain(request.writableRoot.value_or(workingDirectory));
    std::error_code error;
    const bool rootExists = std::filesystem::is_directory(root, error);

    // 4. The macOS profile has no counterpart to build: bwrap takes arguments (step 6), and
    // SandboxArguments::profile keeps the profile's text as the statement of what they guarantee.
    // 5. soffice: its socket folder and the argument that points it there.
    const bool office = request.tool == LocalToolchain::officeTool;
    std::vector<std::string> toolArguments;
    if (office) {
        prepared.socketFolder.emplace();
        toolArguments.push_back(SandboxArguments::officeSocketArgument(prepared.socketFolder->path()));
    }
    toolArguments.insert(toolArguments.end(), invocation->arguments.begin(), invocation->arguments.end());

    // 6. The confined command line.
    SandboxRequest sandboxRequest;
    sandboxRequest.sandboxProgram = *sandbox;
    sandboxRequest.tool = invocation->program;
    sandboxRequest.toolArguments = std::move(toolArguments);
    // Canonical, like the root: the view holds no symbolic link that would lead from one to the other.
    sandboxRequest.workingDirectory = canonicalOrPlain(workingDirectory);
    if (rootExists)
        sandboxRequest.writableRoot = root;
    if (prepared.socketFolder) {
        sandboxRequest.socketFolder = prepared.socketFolder->path();
        sandboxRequest.pipeFolder =
            SandboxArguments::officePipeFolder(canonicalOrPlain(workingDirectory), root, canonicalOrPlain("/var/tmp"));
    }
    // The program itself, wherever it lies, and the paths as the tool will be given them.
    sandboxRequest.readablePaths.push_back(invocation->program);
    for (const auto& path : request.readableOnly)
        sandboxRequest.readablePaths.push_back(path.is_absolute() ? path : workingDirectory / path);
    sandboxRequest.preload = preload;
    sandboxRequest.statusDescriptor = SupervisedProcess::statusDescriptor;
    prepared.socketFilter = FileDescriptor(SocketFilter::descriptor(office));
    sandboxRequest.filterDescriptor = SupervisedProcess::filterDescriptor;

    // 7-8. The temporary folder and the environment.
    const auto temporaryFolder = workingDirectory / LocalToolchain::temporaryFolderName;
    createTemporaryFolder(temporaryFolder);
    SupervisedProcess::Launch& launch = prepared.launch;
    launch.arguments = SandboxArguments::bubblewrapArguments(sandboxRequest);
    launch.environment =
        SandboxArguments::environment(SandboxArguments::hostEnvironment(), temporaryFolder, request.environment);
    launch.workingDirectory = workingDirectory;
    launch.logDescriptor = prepared.log.descriptor();
    launch.socketFilter = prepared.socketFilter.get();
    return prepared;
}

// Hands what the tool wrote since the last look to the request's watcher, if it has one.
class OutputFollower {
public:
    explicit OutputFollower(const ToolRequest& request) : watcher_(request.outputWatcher) {}

    // True when something new was handed on.
    bool look(const ToolLog& log)
    {
        if (!watcher_)
            return false;
        // A look reads a bounded amount; what is left is read at the next one.
        constexpr std::size_t chunk = 65536;
        const std::string written = log.readFrom(offset_, chunk);
        if (written.empty())
            return false;
        offset_ += written.size();
        watcher_(written);
        return true;
    }

private:
    const std::function<void(std::string_view)>& watcher_;
    std::uint64_t offset_ = 0;
};

// Steps 11-12: waits for the tool to exit; cancellation, the time-out and the log's cap each stop
// it (and its process namespace) first and then fail the run.
void supervise(SupervisedProcess& child, const ToolLog& log, const CancellationToken& token, double timeout,
               OutputFollower& follower)
{
    const auto started = Clock::now();
    bool exited = child.waitForExit(std::chrono::milliseconds(0));
    while (!exited) {
        follower.look(log);
        if (token.isCancelled()) {
            child.stop();
            throw ConversionFailure::cancelled();
        }
        if (elapsedReached(started, timeout)) {
            child.stop();
            throw ConversionFailure::message(LocalToolchain::timedOutText);
        }
        if (log.overLimit(LocalToolchain::logLimit)) {
            child.stop();
            log.trimTo(LocalToolchain::logLimit);
            throw ConversionFailure::message(LocalToolchain::tooMuchOutputText);
        }
        exited = child.waitForExit(pollDuration);
    }
}

// Step 13: the log of a tool that has ended, or the failure its end means.
std::vector<std::uint8_t> collectLog(const SupervisedProcess& child, const ToolLog& log, const ToolRequest& request)
{
    // A tool that wrote past the cap and exited between two polls fails the same way: the cap
    // does not depend on timing.
    if (log.overLimit(LocalToolchain::logLimit)) {
        log.trimTo(LocalToolchain::logLimit);
        throw ConversionFailure::message(LocalToolchain::tooMuchOutputText);
    }
    auto bytes = log.read();
    // bwrap reports the tool's exit code only when the tool ran; without it, the sandbox itself
    // failed and the exit status says nothing about the file.
    if (child.statusReport().find("\"exit-code\"") == std::string::npos) {
        throw ConversionFailure::message(
            LocalToolchain::sandboxFailureText(request.tool, sandboxReason(bytes, child.waitStatus())));
    }
    const int status = exitStatus(child.waitStatus());
    if (request.acceptedExitCodes.contains(status))
        return bytes;
    // A tool that ran out of room for its output fails like any other, with words that blame the
    // file: a full disk is said as the system says it, as a write of our own would be.
    struct statvfs space {};
    if (::statvfs(request.workingFolder.c_str(), &space) == 0 && space.f_bavail == 0)
        throw std::system_error(ENOSPC, std::generic_category());
    throw ConversionFailure::message(LocalToolchain::rejectedExitText(request.tool, status));
}

// A started tool watched until it ends (cancellation, time-out, output followed), then its log,
// or the failure its end calls for.
std::vector<std::uint8_t> superviseToTheEnd(SupervisedProcess& child, const ToolLog& log, const ToolRequest& request,
                                            CancellationToken& token)
{
    OutputFollower follower(request);
    supervise(child, log, token, *request.timeout, follower);
    std::vector<std::uint8_t> bytes = collectLog(child, log, request);
    while (follower.look(log)) {
        // the rest of what the tool wrote before it ended
    }
    return bytes;
}

// The library preloaded into a held tool, from the folders that hold our modules.
std::optional<std::filesystem::path> holdLibrary()
{
    for (const std::filesystem::path& folder : platformModuleFolders()) {
        const auto file = folder / LocalToolchain::holdLibraryName;
        if (::access(file.c_str(), R_OK) == 0)
            return file;
    }
    return std::nullopt;
}

} // namespace

// A held tool: its request, what was prepared for it, our end of its control socket and the
// confined process. Destroyed, it closes the socket (the held tool then ends by itself) and stops
// what still runs.
struct HeldRun::State {
    State(ToolRequest request_, PreparedRun prepared_, FileDescriptor control_)
        : request(std::move(request_)), prepared(std::move(prepared_)), control(std::move(control_)),
          child(SupervisedProcess::start(prepared.launch))
    {
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State()
    {
        control = FileDescriptor();
        if (!child.exited())
            child.waitForExit(endGrace);
        // ~SupervisedProcess stops whatever still runs, and its process namespace.
    }

    // How long a tool let go without its release may take to end by itself.
    static constexpr std::chrono::milliseconds endGrace{200};

    ToolRequest request;
    PreparedRun prepared;
    FileDescriptor control;
    SupervisedProcess child;
    bool released = false;
};

namespace {

// Waits until the held tool says it is held (true), or ends or closes its end without saying so
// (false). Cancellation and the time-out stop it as they stop a run.
bool awaitHeld(HeldRun::State& held, const CancellationToken& token)
{
    const auto started = Clock::now();
    for (;;) {
        pollfd entry{held.control.get(), POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(pollDuration.count())) > 0) {
            char said = 0;
            const ssize_t count = ::recv(held.control.get(), &said, 1, MSG_DONTWAIT);
            if (count == 1)
                return said == 'h';
            if (count == 0 || (errno != EAGAIN && errno != EINTR))
                return false;
        }
        if (token.isCancelled()) {
            held.child.stop();
            throw ConversionFailure::cancelled();
        }
        if (elapsedReached(started, *held.request.timeout)) {
            held.child.stop();
            throw ConversionFailure::message(LocalToolchain::timedOutText);
        }
        if (held.child.waitForExit(std::chrono::milliseconds(0)))
            return false;
    }
}

} // namespace

HeldRun::HeldRun(std::unique_ptr<State> state) : state_(std::move(state)) {}
HeldRun::HeldRun(HeldRun&&) noexcept = default;
HeldRun& HeldRun::operator=(HeldRun&&) noexcept = default;
HeldRun::~HeldRun() = default;

const ToolRequest& HeldRun::request() const
{
    return state_->request;
}

std::vector<std::uint8_t> HeldRun::release(CancellationToken& token)
{
    internalErrorIf(!state_ || state_->released, "a held run of a tool released twice");
    State& held = *state_;
    held.released = true;
    // Start unless cancelled.
    token.check();
    const char go = 'g';
    if (!awaitHeld(held, token) || ::send(held.control.get(), &go, 1, MSG_NOSIGNAL) != 1) {
        // Not held: whatever it did is no answer. It is ended and the tool run afresh.
        const ToolRequest request = held.request;
        state_.reset();
        return LocalToolchain::run(request, token);
    }
    return superviseToTheEnd(held.child, held.prepared.log, held.request, token);
}

std::string LocalToolchain::missingToolText(const std::string& tool)
{
    return "Install " + tool + " to use this local operation, then reopen the file.";
}

std::string LocalToolchain::rejectedExitText(const std::string& tool, int status)
{
    return tool + " could not process this file (exit " + std::to_string(status) +
           "). Check that the file is valid and the selected options fit its content.";
}

std::string LocalToolchain::sandboxFailureText(const std::string& tool, const std::string& reason)
{
    return tool + " could not start in the sandbox (" + reason +
           "). Check that bwrap may create namespaces on this system, then reopen the file.";
}

std::optional<std::filesystem::path> LocalToolchain::find(const std::string& tool)
{
    if (unconfirmedImageMagick(tool))
        return std::nullopt;
    return ToolLocations::find(tool);
}

std::vector<std::uint8_t> LocalToolchain::run(const ToolRequest& request, CancellationToken& token)
{
    internalErrorIf(!request.timeout, "no time-out for a run of " + request.tool);
    PreparedRun prepared = prepareSandbox(request);
    // Start unless cancelled.
    token.check();
    SupervisedProcess child = SupervisedProcess::start(prepared.launch);
    return superviseToTheEnd(child, prepared.log, request, token);
}

void LocalToolchain::yieldToTheMainTool() noexcept
{
    // Linux keeps a priority for each thread; a process started from the thread inherits it.
    // Nothing is lost when the system refuses: the tools then run at the job's own priority.
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    if (current < besideMainToolNice)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), besideMainToolNice);
}

std::optional<HeldRun> LocalToolchain::hold(const ToolRequest& request)
{
    try {
        // A preload of the host's own would be replaced; such a tool is not held.
        if (!request.timeout || std::getenv("LD_PRELOAD") != nullptr)
            return std::nullopt;
        const auto library = holdLibrary();
        if (!library)
            return std::nullopt;
        PreparedRun prepared = prepareSandbox(request, library);
        int ends[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return std::nullopt;
        FileDescriptor ours(ends[0]);
        // Only the child keeps the other end: when it ends, ours reads the end of the stream.
        const FileDescriptor theirs(ends[1]);
        prepared.launch.control = theirs.get();
        return HeldRun(std::make_unique<HeldRun::State>(request, std::move(prepared), std::move(ours)));
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace sorvane
