#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// What confines one tool run: the program, its arguments and the places it may write.
struct SandboxRequest {
    std::filesystem::path sandboxProgram;   // bwrap
    std::filesystem::path tool;             // absolute path of the tool
    std::vector<std::string> toolArguments; // the soffice socket argument first, if any
    std::filesystem::path workingDirectory; // the tool's current directory
    // Canonical; writes only below it. Absent when the root does not exist: nothing is writable
    // then, as a write below it would fail anyway.
    std::optional<std::filesystem::path> writableRoot;
    std::optional<std::filesystem::path> socketFolder; // soffice only
    // soffice only: where the socket folder also appears inside the sandbox. LibreOffice's
    // launcher puts its pipe in /tmp or /var/tmp, whichever is writable, and reads no setting
    // for it (only soffice.bin falls back to OSL_SOCKET_PATH); see officePipeFolder().
    std::optional<std::filesystem::path> pipeFolder;
    // Visible read-only besides the system folders, the working directory and the writable
    // places; nothing else of the file system is.
    std::vector<std::filesystem::path> readablePaths;
    // A library of ours preloaded into the tool alone (not into bwrap), visible read-only.
    std::optional<std::filesystem::path> preload;
    int statusDescriptor = -1; // bwrap's --json-status-fd, -1 for none
    int filterDescriptor = -1; // bwrap's --seccomp (SocketFilter), -1 for none
};

// Builds the command lines and texts of a confined run. Pure functions over their arguments.
class SandboxArguments {
public:
    // Escapes a path for a quoted string of the macOS sandbox language: every backslash becomes
    // two backslashes, then every double quote becomes a backslash and a double quote.
    static std::string escapeProfileString(std::string_view path);

    // The sandbox profile text for the escaped root and, for soffice,
    // the socket folder. bwrap takes no profile; the text is the statement of the guarantees that
    // bubblewrapArguments() gives on Linux, and it is kept identical to what sandbox-exec receives.
    static std::string profile(const std::filesystem::path& writableRoot,
                               const std::optional<std::filesystem::path>& socketFolder);

    // argv of the confined child, argv[0] being the sandbox program: a read-only view of the system
    // folders, the readable paths and the working directory, a private /dev and /proc, writes only
    // below the root (and the socket folder), no network, its own process namespace that dies with
    // bwrap, a new session, no capabilities, and the socket filter that keeps it from Unix sockets
    // outside (see SocketFilter).
    static std::vector<std::string> bubblewrapArguments(const SandboxRequest& request);

    // The tool's environment as NAME=VALUE texts: the host's entries in their order, then TMPDIR,
    // MAGICK_TEMPORARY_PATH and XDG_CACHE_HOME set to the temporary folder, then the caller's
    // entries; a later value of a name replaces the earlier one in place.
    static std::vector<std::string> environment(const std::vector<std::string>& host,
                                                const std::filesystem::path& temporaryFolder,
                                                const std::map<std::string, std::string>& caller);

    // The host process's own environment (environ) as NAME=VALUE texts.
    static std::vector<std::string> hostEnvironment();

    // The extra first argument of soffice that points LibreOffice's pipes at the socket folder.
    static std::string officeSocketArgument(const std::filesystem::path& socketFolder);

    // Where soffice's socket folder is mounted for LibreOffice's pipe: over /var/tmp, which hides
    // the real /var/tmp from soffice, or over /tmp when the job's folders lie below /var/tmp (so
    // that soffice still sees the files beside them). Paths are canonical.
    static std::filesystem::path officePipeFolder(const std::filesystem::path& workingDirectory,
                                                  const std::filesystem::path& writableRoot,
                                                  const std::filesystem::path& varTmp = "/var/tmp");
};

} // namespace sorvane
