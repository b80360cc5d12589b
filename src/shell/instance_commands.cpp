/*
 * Client side of a command: it builds a request from the arguments and tries the running instance.
 * When none answers, it starts one detached and retries for a while; quit never starts an
 * instance.
 */
#include "shell/instance_commands.h"

#include "shell/instance_channel.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <thread>

extern char** environ;

namespace sorvane {

namespace {

// Starts the tray application in its own session, detached from this terminal.
bool startInstance()
{
    std::error_code ec;
    // /proc/self/exe gives this executable's own path, so the started instance is the same binary;
    // when it cannot be read, nothing is spawned.
    std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec)
        return false;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // POSIX_SPAWN_SETSID puts the child in a new session, so closing this terminal does not end
    // it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char* arguments[] = {self.data(), nullptr};
    pid_t pid = 0;
    int result = posix_spawn(&pid, self.c_str(), nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    return result == 0;
}

} // namespace

int runInstanceCommand(const std::string& command, const std::vector<std::string>& paths, int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InstanceRequest request{command, {}};
    for (const auto& path : paths) {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(path, ec);
        request.paths.push_back(ec ? path : absolute.lexically_normal().string());
    }
    if (InstanceChannel::send(request))
        return 0;
    if (command == "quit") {
        std::fputs("sorvane is not running.\n", stderr);
        return 1;
    }
    if (!startInstance()) {
        std::fputs("sorvane could not be started.\n", stderr);
        return 1;
    }
    // Up to 100 tries, each after a 100 ms pause: at least 10 s of waiting, plus up to 500 ms for
    // each try that fails to connect.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (InstanceChannel::send(request, 500))
            return 0;
    }
    std::fputs("sorvane did not answer.\n", stderr);
    return 1;
}

} // namespace sorvane
