/*
 * Runs a program with posix_spawnp, without a shell, and returns its exit status and everything it
 * wrote. Standard output and standard error go to pipes; standard input is a pipe fed from
 * `options.input`, or /dev/null when there is none. The environment is either the test's own with
 * `options.env` laid over it, or only `options.env`. A single poll loop drains both output pipes
 * and feeds the input without blocking, until every pipe is closed or the deadline passes. A wait
 * loop then reaps the child within the time that is left, killing it with SIGKILL once the
 * deadline has passed.
 */
#include "support/run_program.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sorvane::test {
namespace {

using Clock = std::chrono::steady_clock;

// Closes the descriptor it holds when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    // Swapping hands the old descriptor to `other`, which closes it when it is destroyed; `in =
    // makePipe()` relies on this.
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Descriptor read;
    Descriptor write;
};

Pipe makePipe()
{
    int ends[2];
    // Close-on-exec keeps these ends out of the child, which gets only the dup2 copies. Otherwise
    // the child would also hold the input's write end, and its standard input would never reach
    // end of file.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    return {Descriptor(ends[0]), Descriptor(ends[1])};
}

std::vector<std::string> environmentFor(const ProgramOptions& options)
{
    std::vector<std::string> entries;
    if (!options.clearEnv) {
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string variable(*entry);
            // A variable's name is the text before its first '='. Names given in `env` are dropped
            // here, so a name such as HOME appears once, with the given value.
            if (!options.env.contains(variable.substr(0, variable.find('='))))
                entries.push_back(variable);
        }
    }
    for (const auto& [name, value] : options.env)
        entries.push_back(name + "=" + value);
    return entries;
}

// The pointers point into `strings`, which must outlive them and must not change size meanwhile.
std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// posix_spawn's file actions and attributes, released when done.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

int exitStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

ProgramResult runProgram(const std::vector<std::string>& argv, const ProgramOptions& options)
{
    if (argv.empty())
        throw std::invalid_argument("runProgram needs a program");
    if (options.input) {
        // Writing to a program that has stopped reading must fail with EPIPE, not end the test.
        static const bool sigpipeIgnored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
        (void)sigpipeIgnored;
    }
    Pipe out = makePipe();
    Pipe err = makePipe();
    Pipe in;
    if (options.input)
        in = makePipe();

    SpawnSetup setup;
    if (options.input)
        posix_spawn_file_actions_adddup2(&setup.actions, in.read.get(), STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, out.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, err.write.get(), STDERR_FILENO);
    // The working folder changes only in the child, before the program starts.
    if (!options.folder.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.folder.c_str());
    // The program starts with default signal handling and no blocked signals, whatever the test did.
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&setup.attributes, &signals);
    // Ignored signals stay ignored across exec, so SIGPIPE is reset to its default in the child.
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&setup.attributes, &signals);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = environmentFor(options);
    const std::vector<char*> argumentPointers = pointersTo(arguments);
    const std::vector<char*> environmentPointers = pointersTo(environment);
    pid_t pid = 0;
    const int spawnError = ::posix_spawnp(&pid, argumentPointers[0], &setup.actions, &setup.attributes,
                                          argumentPointers.data(), environmentPointers.data());
    if (spawnError != 0) {
        throw std::system_error(spawnError, std::generic_category(),
                                "cannot start " + argv[0] + " (scripts/install-deps installs the tools)");
    }
    // The parent closes its copies of the child's ends. Otherwise the parent itself would still
    // hold a writer, and reads would never see end of file.
    out.write.reset();
    err.write.reset();
    in.read.reset();

    ProgramResult result;
    const auto deadline = Clock::now() + options.timeout;
    std::string_view pending = options.input ? std::string_view(*options.input) : std::string_view();
    if (options.input) {
        ::fcntl(in.write.get(), F_SETFL, O_NONBLOCK);
        // Empty input closes standard input at once, so the child reads end of file straight away.
        if (pending.empty())
            in.write.reset();
    }
    std::array<char, 65536> buffer{};
    // Closed descriptors hold -1, which poll skips, and the loop ends once all three are closed.
    while (out.read.get() >= 0 || err.read.get() >= 0 || in.write.get() >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            result.timedOut = true;
            break;
        }
        std::array<pollfd, 3> polled{pollfd{out.read.get(), POLLIN, 0}, pollfd{err.read.get(), POLLIN, 0},
                                     pollfd{in.write.get(), POLLOUT, 0}};
        // Each poll waits at most one second before the deadline is checked again; 2500 ms left
        // gives a 1000 ms wait.
        if (::poll(polled.data(), polled.size(), static_cast<int>(std::min<long long>(left, 1000))) < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        for (int stream = 0; stream < 2; ++stream) {
            if (polled[static_cast<std::size_t>(stream)].fd < 0 ||
                polled[static_cast<std::size_t>(stream)].revents == 0)
                continue;
            Descriptor& source = stream == 0 ? out.read : err.read;
            const ssize_t count = ::read(source.get(), buffer.data(), buffer.size());
            if (count < 0 && errno == EINTR)
                continue;
            // Zero is end of file. Any other read error also closes that stream, so the loop
            // cannot spin on it.
            if (count <= 0) {
                source.reset();
                continue;
            }
            std::string& text = stream == 0 ? result.out : result.err;
            text.append(buffer.data(), static_cast<std::size_t>(count));
            // Runs after every chunk read from standard error, with all of standard error gathered
            // so far.
            if (stream == 1 && options.onErr)
                options.onErr(pid, result.err);
        }
        if (polled[2].fd >= 0 && polled[2].revents != 0) {
            const ssize_t count = ::write(in.write.get(), pending.data(), pending.size());
            if (count > 0)
                pending.remove_prefix(static_cast<std::size_t>(count));
            // EAGAIN means the pipe is full, so the write is retried at the next POLLOUT. EPIPE
            // arrives as an error instead of a signal because SIGPIPE is ignored.
            if ((count < 0 && errno != EAGAIN && errno != EINTR) || pending.empty())
                in.write.reset(); // all written, or the program stopped reading
        }
    }
    out.read.reset();
    err.read.reset();
    in.write.reset();

    // The streams can close before the program ends; it still gets only the time that is left.
    int status = 0;
    // Checks with WNOHANG every 2 ms until the deadline. After that the next pass sends SIGKILL
    // and waits without WNOHANG until the child is reaped.
    for (;;) {
        if (result.timedOut)
            ::kill(pid, SIGKILL);
        const pid_t ended = ::waitpid(pid, &status, result.timedOut ? 0 : WNOHANG);
        if (ended == pid)
            break;
        if (ended < 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "waitpid");
        if (Clock::now() >= deadline)
            result.timedOut = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    result.exit = exitStatus(status);
    return result;
}

} // namespace sorvane::test
