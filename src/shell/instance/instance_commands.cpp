#include "shell/instance/instance_commands.h"

#include "shell/cli/executables.h"
#include "shell/instance/instance_channel.h"

#include <QCoreApplication>
#include <QLockFile>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace sorvane {

namespace {

using namespace std::chrono_literals;

// How long a new instance may take to answer, and a quitting one to end (a running job is
// cancelled and cleaned up first).
constexpr auto startLimit = 10s;
constexpr auto quitLimit = 30s;

// Starts the tray application (this executable without arguments) in its own session, detached
// from this terminal. It shows as the command line, the name people know it by.
bool startInstance()
{
    const std::string self = runningExecutable().string();
    std::string shownAs = commandLineExecutable().string();
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char* arguments[] = {shownAs.data(), nullptr};
    pid_t pid = 0;
    int result = posix_spawn(&pid, self.c_str(), nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    return result == 0;
}

// True once no instance holds the lock any more.
bool instanceEnded()
{
    QLockFile lock(QString::fromStdString((InstanceChannel::folder() / "instance.lock").string()));
    lock.setStaleLockTime(0);
    return lock.tryLock(0);
}

template <typename Condition>
bool waitFor(std::chrono::steady_clock::duration limit, Condition condition)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

int deliver(const InstanceRequest& request)
{
    using Delivery = InstanceChannel::Delivery;
    if (InstanceChannel::send(request) == Delivery::delivered) {
        if (request.command == "quit" && !waitFor(quitLimit, instanceEnded)) {
            std::fputs("sorvane did not quit.\n", stderr);
            return 1;
        }
        return 0;
    }
    if (request.command == "quit") {
        std::fputs("sorvane is not running.\n", stderr);
        return 1;
    }
    if (!startInstance()) {
        std::fputs("sorvane could not be started.\n", stderr);
        return 1;
    }
    if (waitFor(startLimit, [&] { return InstanceChannel::send(request, 500) == Delivery::delivered; }))
        return 0;
    std::fputs("sorvane did not answer.\n", stderr);
    return 1;
}

} // namespace

int runInstanceCommand(const std::string& command, const std::vector<std::string>& paths, int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::error_code ec;
    InstanceRequest request{command, paths, std::filesystem::current_path(ec).string()};
    if (ec) {
        std::fprintf(stderr, "%s\n", ec.message().c_str());
        return 1;
    }
    try {
        return deliver(request);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

} // namespace sorvane
