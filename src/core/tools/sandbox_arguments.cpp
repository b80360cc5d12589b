#include "core/tools/sandbox_arguments.h"

#include <unistd.h>

#include <algorithm>
#include <array>

extern char** environ; // NOLINT: POSIX declares it only in <unistd.h> with _GNU_SOURCE

namespace sorvane {
namespace {

constexpr char quote = '"';

// The variables that point a tool's temporary and cache files into the working directory.
constexpr std::array<std::string_view, 3> temporaryVariables = {"TMPDIR", "MAGICK_TEMPORARY_PATH", "XDG_CACHE_HOME"};

// What a tool needs of the system when it may not see the rest: programs, libraries, their data
// and configuration, and the system's font cache (without it every run that draws text would scan
// the fonts again). Folders a system does not have are left out.
constexpr std::array<std::string_view, 9> systemFolders = {
    "/usr", "/etc", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/var/cache/fontconfig"};

// Whether a path is visible already as part of a system folder. It must not be bound again: bwrap
// cannot make a mount point inside a read-only folder (for a program such as /usr/bin/identify).
bool inSystemFolder(const std::filesystem::path& path)
{
    return std::any_of(systemFolders.begin(), systemFolders.end(), [&path](std::string_view folder) {
        const auto relative = path.lexically_normal().lexically_relative(std::filesystem::path(folder));
        return !relative.empty() && *relative.begin() != "..";
    });
}

std::string_view nameOf(std::string_view entry)
{
    const auto equals = entry.find('=');
    return equals == std::string_view::npos ? entry : entry.substr(0, equals);
}

void setEntry(std::vector<std::string>& entries, std::string_view name, std::string_view value)
{
    std::string entry = std::string(name) + "=" + std::string(value);
    auto existing =
        std::find_if(entries.begin(), entries.end(), [name](const std::string& e) { return nameOf(e) == name; });
    if (existing != entries.end())
        *existing = std::move(entry);
    else
        entries.push_back(std::move(entry));
}

} // namespace

std::string SandboxArguments::escapeProfileString(std::string_view path)
{
    std::string backslashes;
    backslashes.reserve(path.size());
    for (const char c : path) {
        if (c == '\\')
            backslashes += "\\\\";
        else
            backslashes += c;
    }
    std::string escaped;
    escaped.reserve(backslashes.size());
    for (const char c : backslashes) {
        if (c == quote)
            escaped += "\\\"";
        else
            escaped += c;
    }
    return escaped;
}

std::string SandboxArguments::profile(const std::filesystem::path& writableRoot,
                                      const std::optional<std::filesystem::path>& socketFolder)
{
    std::string text = "(version 1)(allow default)(deny network*)(deny file-write*)(allow file-write* (subpath ";
    text += quote;
    text += escapeProfileString(writableRoot.string());
    text += quote;
    text += ") (literal ";
    text += quote;
    text += "/dev/null";
    text += quote;
    text += "))";
    if (socketFolder) {
        text += "(allow network* (local unix-socket))(allow file-write* (subpath ";
        text += quote;
        text += socketFolder->string(); // not escaped: the folder's name is ours
        text += quote;
        text += "))";
    }
    return text;
}

std::vector<std::string> SandboxArguments::bubblewrapArguments(const SandboxRequest& request)
{
    std::vector<std::string> argv = {request.sandboxProgram.string()};
    // The system, read-only; folders a system does not have are skipped.
    for (const auto folder : systemFolders)
        argv.insert(argv.end(), {"--ro-bind-try", std::string(folder), std::string(folder)});
    // A private /dev with null, zero, random, urandom, tty and a private /dev/shm.
    argv.insert(argv.end(), {"--dev", "/dev", "--proc", "/proc"});
    // The tool's own files, read-only: its program and inputs, and its working directory (which is
    // writable too when it lies below the root).
    for (const auto& path : request.readablePaths) {
        if (!inSystemFolder(path))
            argv.insert(argv.end(), {"--ro-bind-try", path.string(), path.string()});
    }
    // A preload library outside the system folders (a build tree) is shown under one name at the
    // top of the view, so that its folders do not appear there: a held tool then sees the same
    // folders as a plain run (a shell keeps OLDPWD, for one, only when that folder exists).
    std::string preloadInView;
    if (request.preload) {
        preloadInView = inSystemFolder(*request.preload) ? request.preload->string() : "/.sorvane-preload.so";
        if (preloadInView != request.preload->string())
            argv.insert(argv.end(), {"--ro-bind", request.preload->string(), preloadInView});
    }
    argv.insert(argv.end(), {"--ro-bind-try", request.workingDirectory.string(), request.workingDirectory.string()});
    // The writable places go on top of the read-only view; the root last, so that a root below
    // the pipe folder stays visible.
    if (request.socketFolder) {
        argv.insert(argv.end(), {"--bind", request.socketFolder->string(), request.socketFolder->string()});
        if (request.pipeFolder)
            argv.insert(argv.end(), {"--bind", request.socketFolder->string(), request.pipeFolder->string()});
    }
    if (request.writableRoot)
        argv.insert(argv.end(), {"--bind", request.writableRoot->string(), request.writableRoot->string()});
    // The folders bwrap made to hold the view stay as they are: nothing outside the writable
    // places can be written.
    argv.insert(argv.end(), {"--remount-ro", "/"});
    argv.insert(argv.end(), {
                                "--unshare-net",     // only a private loopback: no network (Unix sockets: SocketFilter)
                                "--unshare-pid",     // bwrap's own init; when it dies, every process of the tool dies
                                "--die-with-parent", // bwrap and its init are killed when the runner goes away
                                "--new-session",     // no access to the runner's terminal
                                "--cap-drop", "ALL", // run as root, the tool could otherwise remount "/" writable
                            });
    if (request.statusDescriptor >= 0)
        argv.insert(argv.end(), {"--json-status-fd", std::to_string(request.statusDescriptor)});
    if (request.filterDescriptor >= 0)
        argv.insert(argv.end(), {"--seccomp", std::to_string(request.filterDescriptor)});
    if (request.preload)
        argv.insert(argv.end(), {"--setenv", "LD_PRELOAD", preloadInView});
    argv.insert(argv.end(), {"--chdir", request.workingDirectory.string(), "--", request.tool.string()});
    argv.insert(argv.end(), request.toolArguments.begin(), request.toolArguments.end());
    return argv;
}

std::vector<std::string> SandboxArguments::environment(const std::vector<std::string>& host,
                                                       const std::filesystem::path& temporaryFolder,
                                                       const std::map<std::string, std::string>& caller)
{
    std::vector<std::string> entries = host;
    for (const auto name : temporaryVariables)
        setEntry(entries, name, temporaryFolder.string());
    for (const auto& [name, value] : caller)
        setEntry(entries, name, value);
    return entries;
}

std::vector<std::string> SandboxArguments::hostEnvironment()
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

std::filesystem::path SandboxArguments::officePipeFolder(const std::filesystem::path& workingDirectory,
                                                         const std::filesystem::path& writableRoot,
                                                         const std::filesystem::path& varTmp)
{
    const auto below = [&varTmp](const std::filesystem::path& path) {
        const auto relative = path.lexically_relative(varTmp);
        return !relative.empty() && *relative.begin() != "..";
    };
    return below(workingDirectory) || below(writableRoot) ? std::filesystem::path("/tmp") : varTmp;
}

std::string SandboxArguments::officeSocketArgument(const std::filesystem::path& socketFolder)
{
    return "-env:OSL_SOCKET_PATH=" + socketFolder.string();
}

} // namespace sorvane
