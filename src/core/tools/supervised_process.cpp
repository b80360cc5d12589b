/*
 * Starts bwrap with posix_spawn and supervises it until it and its process namespace have ended.
 * start copies the caller's log, status-pipe, filter and control descriptors above 10, and the
 * spawn actions then place them at the fixed numbers 0 to 5 in the child and close the rest. The
 * object keeps only the non-blocking read end of the status pipe and, when the kernel provides
 * one, a pidfd of the child. waitForExit and stop poll through reap. reap reads bwrap's JSON
 * status into report_ and uses its child-pid and pid-namespace numbers to pin the namespace's init
 * with a pidfd. Once the child is reaped, it waits for that init to end, killing it if needed.
 */
#include "core/tools/supervised_process.h"

#include "core/tools/file_descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

namespace sorvane {
namespace {

using Clock = std::chrono::steady_clock;

// The status report of bwrap is a few short JSON lines; anything beyond this is not read.
constexpr std::size_t reportLimit = 64 * 1024;

// The generic category makes the code compare equal to plain errno values, and context becomes the
// what() text.
[[noreturn]] void throwSystemError(int error, const char* context)
{
    throw std::system_error(error, std::generic_category(), context);
}

// Owns one posix_spawn_file_actions_t, so every throw from check() inside start still destroys it.
// Copying is deleted so that destroy runs once per init.
class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

// The same ownership for the spawn attributes.
class SpawnAttributes {
public:
    SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
};

// posix_spawn functions return the error number instead of setting errno, so a nonzero result is
// itself the error that is passed on.
void check(int result, const char* context)
{
    if (result != 0)
        throwSystemError(result, context);
}

// -1 when pidfd_open fails, for example when the process is already gone. Callers then sleep
// instead of polling, or skip the namespace watch.
int openProcessDescriptor(pid_t pid)
{
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
}

// Waits until the process behind a pidfd has exited (it becomes readable), at most `limit`.
bool awaitDescriptor(int fd, std::chrono::milliseconds limit)
{
    // A fixed deadline, so a retry after EINTR polls only for the time still left, and the whole
    // wait stays within limit.
    const auto deadline = Clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd entry{fd, POLLIN, 0};
        // A remainder that is already negative becomes 0, so poll only looks and does not wait.
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (ready > 0)
            return true;
        // Only an interruption before the deadline is retried; a timeout (ready == 0) and other
        // errors return false.
        if (ready < 0 && errno == EINTR && Clock::now() < deadline)
            continue;
        return false; // the time is up (or poll failed: the caller looks again)
    }
}

// The number that follows "key": in bwrap's JSON status line, or -1.
long long reportNumber(const std::string& report, std::string_view key)
{
    // Only the first occurrence counts. With key "child-pid" and the text {"child-pid": 42}, the
    // needle ends at the colon and strtoll skips the space and reads 42.
    const std::string needle = "\"" + std::string(key) + "\":";
    const auto at = report.find(needle);
    if (at == std::string::npos)
        return -1;
    const char* start = report.c_str() + at + needle.size();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(start, &end, 10);
    // No digits, overflow (ERANGE) or a negative number all give -1, so -1 always means "not
    // known".
    if (end == start || errno != 0 || value < 0)
        return -1;
    return value;
}

// Builds the null-terminated char* array that argv and envp need. The pointers point into texts,
// which must stay alive and unchanged until they are used; the non-const reference lets data()
// yield char*.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (auto& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

SupervisedProcess SupervisedProcess::start(const Launch& launch)
{
    int ends[2] = {-1, -1};
    // O_NONBLOCK lets drainStatus read whatever is there without waiting. O_CLOEXEC keeps both
    // ends out of the child except through the dup2 actions below.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throwSystemError(errno, "status pipe");
    FileDescriptor statusRead(ends[0]);
    FileDescriptor statusWrite(ends[1]);
    // Copies above the standard numbers, so that each dup2 below makes a real copy (which clears
    // close-on-exec) even when the runner's own standard descriptors are closed. The write end
    // must block in the child, as bwrap expects.
    FileDescriptor logCopy(::fcntl(launch.logDescriptor, F_DUPFD_CLOEXEC, 10));
    if (logCopy.get() < 0)
        throwSystemError(errno, "log file");
    FileDescriptor statusCopy(::fcntl(statusWrite.get(), F_DUPFD_CLOEXEC, 10));
    if (statusCopy.get() < 0)
        throwSystemError(errno, "status pipe");
    // Clears O_NONBLOCK on the open file description that this copy shares with ends[1]. The read
    // end is a separate description and stays non-blocking for drainStatus.
    if (::fcntl(statusCopy.get(), F_SETFL, 0) != 0)
        throwSystemError(errno, "status pipe");
    // The filter and the control socket are optional: -1 in Launch means nothing is copied and no
    // error is raised.
    FileDescriptor filterCopy(launch.socketFilter < 0 ? -1 : ::fcntl(launch.socketFilter, F_DUPFD_CLOEXEC, 10));
    if (launch.socketFilter >= 0 && filterCopy.get() < 0)
        throwSystemError(errno, "socket filter");
    FileDescriptor controlCopy(launch.control < 0 ? -1 : ::fcntl(launch.control, F_DUPFD_CLOEXEC, 10));
    if (launch.control >= 0 && controlCopy.get() < 0)
        throwSystemError(errno, "control socket");

    SpawnActions actions;
    // Standard input reads /dev/null, so the tool never waits on the runner's input.
    check(::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0), "spawn");
    check(::posix_spawn_file_actions_adddup2(actions.get(), logCopy.get(), STDOUT_FILENO), "spawn");
    check(::posix_spawn_file_actions_adddup2(actions.get(), logCopy.get(), STDERR_FILENO), "spawn");
    check(::posix_spawn_file_actions_adddup2(actions.get(), statusCopy.get(), statusDescriptor), "spawn");
    if (filterCopy.get() >= 0)
        check(::posix_spawn_file_actions_adddup2(actions.get(), filterCopy.get(), filterDescriptor), "spawn");
    if (controlCopy.get() >= 0)
        check(::posix_spawn_file_actions_adddup2(actions.get(), controlCopy.get(), controlDescriptor), "spawn");
    // File actions run in order, so this comes after the dup2 actions. It closes every descriptor
    // from 5 upward when there is no control socket, and from 6 upward when there is. That also
    // closes the copies above 10 in the child.
    check(::posix_spawn_file_actions_addclosefrom_np(actions.get(), controlCopy.get() >= 0 ? controlDescriptor + 1
                                                                                           : controlDescriptor),
          "spawn");
    // The child changes directory before exec, so a directory it cannot enter makes posix_spawn
    // return an error.
    check(::posix_spawn_file_actions_addchdir_np(actions.get(), launch.workingDirectory.c_str()), "spawn");

    SpawnAttributes attributes;
    sigset_t none;
    sigset_t all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    // An empty mask and every signal set back to default, so signals that the runner blocks or
    // ignores (reap allows for an ignored SIGCHLD) are not carried into the child.
    check(::posix_spawnattr_setsigmask(attributes.get(), &none), "spawn");
    check(::posix_spawnattr_setsigdefault(attributes.get(), &all), "spawn");
    // Process group 0 makes the child the leader of a new group whose id is its own pid.
    check(::posix_spawnattr_setpgroup(attributes.get(), 0), "spawn");
    check(::posix_spawnattr_setflags(attributes.get(),
                                     POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP),
          "spawn");

    // Copies, because pointers() needs strings it can change while launch is const. They outlive
    // the posix_spawn call.
    std::vector<std::string> arguments = launch.arguments;
    std::vector<std::string> environment = launch.environment;
    auto argv = pointers(arguments);
    auto envp = pointers(environment);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so arguments[0] must be the program's path, and arguments
    // must not be empty. The child gets only envp as its environment.
    const int result = ::posix_spawn(&pid, argv.front(), actions.get(), attributes.get(), argv.data(), envp.data());
    if (result != 0)
        throwSystemError(result, launch.arguments.front().c_str());
    // If pidfd_open fails, the -1 makes waitForExit sleep instead of polling.
    return SupervisedProcess(pid, openProcessDescriptor(pid), statusRead.release());
}

SupervisedProcess::SupervisedProcess(pid_t pid, int processDescriptor, int statusRead)
    : pid_(pid), processDescriptor_(processDescriptor), statusRead_(statusRead)
{
}

SupervisedProcess::~SupervisedProcess()
{
    // stop runs the full SIGTERM, SIGKILL and namespace sequence, so destruction can block for
    // several grace periods.
    if (!exited_)
        stop();
    closeDescriptors();
}

bool SupervisedProcess::waitForExit(std::chrono::milliseconds interval)
{
    if (reap(false))
        return true;
    // The status is read before waiting, so the namespace's init is pinned by a pidfd while bwrap
    // still runs.
    drainStatus();
    watchNamespaceInit();
    // The result of the wait is ignored, because the reap below decides.
    if (processDescriptor_ >= 0)
        awaitDescriptor(processDescriptor_, interval);
    else
        std::this_thread::sleep_for(interval);
    return reap(false);
}

void SupervisedProcess::stop()
{
    if (exited_)
        return;
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + terminationGrace;
    while (Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Each look waits at most 20 ms or the time left. With 7 ms left it waits 7 ms, which
        // gives about 50 looks in the 1 s grace.
        if (waitForExit(std::clamp(left, std::chrono::milliseconds(0), stopPollInterval)))
            return;
    }
    // One last look after the deadline, so a child that exited just then is not sent SIGKILL. pid_
    // cannot have been reused, because an unreaped child keeps its number.
    if (reap(false))
        return;
    ::kill(pid_, SIGKILL);
    reap(true);
}

bool SupervisedProcess::reap(bool block)
{
    if (exited_)
        return true;
    for (;;) {
        int status = 0;
        // With WNOHANG, a result of 0 means the child still runs.
        const pid_t result = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
        if (result == 0)
            return false;
        if (result < 0 && errno == EINTR)
            continue;
        // Any result other than 0 or EINTR counts as exited, errors such as ECHILD included, so
        // reap never loops on a child it cannot wait for.
        exited_ = true;
        if (result == pid_) {
            waitStatus_ = status;
        } else {
            // Reaped elsewhere (SIGCHLD ignored by the host): the status report still tells.
            drainStatus();
            const auto code = reportNumber(report_, "exit-code");
            // An exit code of 3 gives 3 << 8 = 768, which WIFEXITED and WEXITSTATUS read as a
            // normal exit with code 3. A missing or out-of-range code gives 255.
            waitStatus_ = static_cast<int>(code >= 0 && code < 256 ? code : 255) << 8;
        }
        // Reads the last status lines and waits for the namespace before returning true, so a true
        // result also means no process of the namespace is left.
        drainStatus();
        watchNamespaceInit();
        awaitNamespaceEnd();
        return true;
    }
}

void SupervisedProcess::drainStatus()
{
    if (statusRead_ < 0)
        return;
    char buffer[4096];
    for (;;) {
        // The read end is non-blocking, so the loop takes everything that is buffered and stops at
        // EAGAIN. Bytes beyond the limit are still read and dropped, which keeps the pipe from
        // filling up and blocking the child.
        const ssize_t count = ::read(statusRead_, buffer, sizeof buffer);
        if (count > 0) {
            // The min keeps the subtraction from going below zero. With 65530 bytes kept and 4096
            // read, room is 6 and 6 bytes are appended.
            const auto room = reportLimit - std::min(reportLimit, report_.size());
            report_.append(buffer, std::min(room, static_cast<std::size_t>(count)));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        return; // no more for now (EAGAIN), or the end of the pipe
    }
}

// bwrap names the init of the tool's process namespace in its status report. Watching that init
// (not only bwrap) is what makes "no process of the tool is left" hold when run returns: the
// kernel ends every process of a namespace before its init counts as exited.
void SupervisedProcess::watchNamespaceInit()
{
    if (namespaceInit_ >= 0)
        return;
    const auto init = reportNumber(report_, "child-pid");
    const auto space = reportNumber(report_, "pid-namespace");
    // Until bwrap has written both numbers, nothing is set, and a later call tries again.
    if (init <= 0 || space <= 0)
        return;
    // From here on, later calls return at once, even if no pidfd ends up kept below.
    namespaceInit_ = static_cast<pid_t>(init);
    const int fd = openProcessDescriptor(namespaceInit_);
    if (fd < 0)
        return; // gone already
    // The pidfd pins the number; make sure it is still the namespace's init and not a process that
    // got the number later.
    char target[64] = {};
    // The link reads "pid:[INODE]". With a pid-namespace of 4026532345 it must read
    // "pid:[4026532345]". readlink adds no terminator, so only length bytes are compared.
    const std::string link = "/proc/" + std::to_string(init) + "/ns/pid";
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0 ||
        std::string_view(target, static_cast<std::size_t>(length)) != "pid:[" + std::to_string(space) + "]") {
        ::close(fd);
        return;
    }
    namespaceDescriptor_ = fd;
}

void SupervisedProcess::awaitNamespaceEnd()
{
    if (namespaceDescriptor_ < 0)
        return;
    // Waits up to 1 s. If init is still there, SIGKILL goes through the pidfd, so it cannot reach
    // another process that got the same number, and the wait is repeated once. The pidfd is closed
    // either way.
    if (!awaitDescriptor(namespaceDescriptor_, terminationGrace)) {
        ::syscall(SYS_pidfd_send_signal, namespaceDescriptor_, SIGKILL, nullptr, 0);
        awaitDescriptor(namespaceDescriptor_, terminationGrace);
    }
    ::close(namespaceDescriptor_);
    namespaceDescriptor_ = -1;
}

void SupervisedProcess::closeDescriptors()
{
    // Each field is reset to -1, so a second call closes nothing twice.
    for (int* fd : {&processDescriptor_, &statusRead_, &namespaceDescriptor_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

} // namespace sorvane
