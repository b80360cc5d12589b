#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// One child process (the sandbox program) started with an argument list, never a shell, and
// supervised until it and the process namespace it reports have ended. The destructor stops a
// child that still runs, so no exit path leaves it behind.
class SupervisedProcess {
public:
    struct Launch {
        std::vector<std::string> arguments;   // argv; arguments[0] is the absolute program path
        std::vector<std::string> environment; // NAME=VALUE
        std::filesystem::path workingDirectory;
        int logDescriptor = -1; // becomes the child's standard output and error
        int socketFilter = -1;  // passed on as descriptor 4 when not -1
        int control = -1;       // passed on as descriptor 5 when not -1 (a held run's socket)
    };

    // The file descriptor number under which the child finds the write end of the status pipe
    // (bwrap's --json-status-fd).
    static constexpr int statusDescriptor = 3;
    // The number under which the child finds Launch::socketFilter.
    static constexpr int filterDescriptor = 4;
    // The number under which the child finds Launch::control.
    static constexpr int controlDescriptor = 5;

    // Starts the child: standard input from /dev/null, standard output and error to the log, the
    // status pipe as descriptor 3, the filter as descriptor 4, the control socket as descriptor 5,
    // every other descriptor closed, default signal handling,
    // its own process group (terminal signals reach the runner, not the tool). Throws std::system_error when it cannot
    // start.
    static SupervisedProcess start(const Launch& launch);

    SupervisedProcess(const SupervisedProcess&) = delete;
    SupervisedProcess& operator=(const SupervisedProcess&) = delete;
    ~SupervisedProcess();

    // Waits up to `interval` for the child to exit (returns early when it does). True once it has
    // exited and been reaped; then also the process namespace it reported has ended.
    bool waitForExit(std::chrono::milliseconds interval);

    // Stopping: SIGTERM, then every 20 ms up to 1 s a look whether it exited, then SIGKILL and a
    // wait for the exit; then the wait for the reported process namespace to end.
    void stop();

    bool exited() const { return exited_; }
    // The raw wait status (valid once exited()).
    int waitStatus() const { return waitStatus_; }
    // Everything the child wrote to the status pipe so far.
    const std::string& statusReport() const { return report_; }

    static constexpr std::chrono::milliseconds stopPollInterval{20};
    static constexpr std::chrono::milliseconds terminationGrace{1000};

private:
    SupervisedProcess(pid_t pid, int processDescriptor, int statusRead);

    bool reap(bool block);
    void drainStatus();
    void watchNamespaceInit();
    void awaitNamespaceEnd();
    void closeDescriptors();

    pid_t pid_ = -1;
    int processDescriptor_ = -1; // pidfd of the child, -1 when the kernel has none
    int statusRead_ = -1;
    bool exited_ = false;
    int waitStatus_ = 0;
    std::string report_;
    pid_t namespaceInit_ = -1; // the process namespace's init, as the status report names it
    int namespaceDescriptor_ = -1;
};

} // namespace sorvane
