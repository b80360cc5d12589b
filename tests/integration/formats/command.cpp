/*
 * Runs test programs by absolute path with posix_spawn, passing the caller's environment with
 * chosen variables overridden, and reads their standard output through a pipe until the child
 * closes it before reaping the child for its exit code. TemporaryFolder makes a unique folder with
 * mkdtemp and removes it recursively when the object goes.
 */
#include "command.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace sorvane::testing {

CommandResult runCommand(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment)
{
    CommandResult result;
    // A missing program records a non-fatal failure and returns exitCode -1 with empty output, so
    // the calling test goes on.
    if (!std::filesystem::exists(program)) {
        ADD_FAILURE() << program << " is not installed (scripts/install-deps installs it)";
        return result;
    }
    // argv[0] is the program path itself. The char pointers point into argumentStrings, which must
    // outlive the spawn.
    std::vector<std::string> argumentStrings{program.string()};
    argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argumentStrings)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<std::string> environmentStrings;
    // Inherited variables whose name is a key of environment are dropped so each override appears
    // once; e.g. inherited PATH=/bin with {"PATH", "/x"} leaves only PATH=/x.
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        if (!environment.contains(variable.substr(0, variable.find('='))))
            environmentStrings.push_back(variable);
    }
    for (const auto& [name, value] : environment)
        environmentStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& variable : environmentStrings)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end, and both original descriptors are closed in
    // the child so only that copy stays open there.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its own write end before reading, so read returns 0 once the child has
    // exited and the loop ends.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        ADD_FAILURE() << "could not start " << program;
        return result;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(pipeFds[0], buffer, sizeof buffer);
        // Zero marks the end of output; a negative count also stops reading.
        if (count <= 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(count));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TemporaryFolder::TemporaryFolder()
{
    // mkdtemp replaces the six X's in place with a unique suffix and creates the folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-formats-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    // Removal errors are ignored so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace sorvane::testing
