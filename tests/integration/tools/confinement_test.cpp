// The sandbox with the real bwrap: no network, writes only below the writable root (and /dev/null,
// and soffice's socket folder), odd root paths, and no tool without the sandbox.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "core/base/cancellation_token.h"
#include "core/tools/local_toolchain.h"
#include "support/run_program.h"
#include "tool_test_support.h"

namespace sorvane {
namespace {

using test::TempFolder;
using test::text;
using test::writeTool;

// Expects run to fail with exactly `message`.
template <typename Run>
void expectFailure(Run&& run, const std::string& message)
{
    // The call must throw ConversionFailure. If it returns, a failure is recorded; other exception
    // types propagate.
    try {
        run();
        ADD_FAILURE() << "expected the failure: " << message;
    } catch (const ConversionFailure& failure) {
        EXPECT_EQ(failure.description(), message);
    }
}

// Each test gets a fresh temporary folder, with bin_ for fake tools and work_ as the tool's
// working folder.
class Sandbox : public testing::Test {
protected:
    TempFolder folder_;
    // folder_ is declared first, so it exists before bin_ and work_ are created inside it.
    std::filesystem::path bin_ = folder_.folder("bin");
    std::filesystem::path work_ = folder_.folder("work");
    CancellationToken token_;
};

// A loopback TCP listener on a port the kernel picks. It is non-blocking, so acceptOne can poll
// without hanging.
class Listener {
public:
    Listener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        // A failed socket() is caught here, before bind is attempted.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0)
            throw std::runtime_error("listener");
        // Port 0 asked the kernel for a free port; getsockname reads back the one it assigned.
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~Listener() { ::close(fd_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const { return port_; }
    // Accepts one waiting connection; false when none is waiting.
    bool acceptOne()
    {
        // On the non-blocking socket, accept returns -1 when no connection is queued.
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0)
            return false;
        ::close(client);
        return true;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Connects from the test process itself, outside any sandbox, with a blocking connect.
bool connectOutside(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

TEST_F(Sandbox, NetworkConnectionIsDenied)
{
    Listener listener;
    // Outside the sandbox the listener takes connections.
    ASSERT_TRUE(connectOutside(listener.port()));
    // A short pause before the non-blocking accept.
    usleep(50'000);
    // This proves the listener works, so a later false acceptOne means the tool's connection never
    // arrived.
    ASSERT_TRUE(listener.acceptOne());

    // The probe tries to open the port through /dev/tcp, prints CONNECTED or REFUSED, and exits 7
    // on refusal.
    writeTool(bin_, "netprobe",
              "if exec 3<>\"/dev/tcp/127.0.0.1/$1\"; then echo CONNECTED; exit 0; fi\n"
              "echo REFUSED; exit 7\n");
    const ToolSearchOverride override({bin_});
    // Accepting exit 7 makes the run return its log instead of throwing, so the printed output can
    // be checked.
    const auto log = LocalToolchain::run({.tool = "netprobe",
                                          .arguments = {std::to_string(listener.port())},
                                          .workingFolder = work_,
                                          .timeout = 30,
                                          .acceptedExitCodes = {0, 7}},
                                         token_);
    EXPECT_NE(text(log).find("REFUSED"), std::string::npos) << text(log);
    EXPECT_EQ(text(log).find("CONNECTED"), std::string::npos) << text(log);
    usleep(50'000);
    // Nothing reached the listener from inside the sandbox.
    EXPECT_FALSE(listener.acceptOne());
    // Without 7 among the accepted codes, the same exit becomes a ConversionFailure with this
    // text.
    expectFailure(
        [&] {
            LocalToolchain::run({.tool = "netprobe",
                                 .arguments = {std::to_string(listener.port())},
                                 .workingFolder = work_,
                                 .timeout = 30},
                                token_);
        },
        "netprobe could not process this file (exit 7). Check that the file is valid and the selected "
        "options fit its content.");
}

// A Unix socket in a file outside the sandbox: the desktop's D-Bus session bus, the X server or a
// docker socket would let a tool act outside. The network namespace does not stop these; the
// socket filter does.
class UnixListener {
public:
    // The path is copied with one byte to spare, so sun_path stays terminated even for a long
    // path.
    explicit UnixListener(const std::filesystem::path& path) : path_(path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0)
            throw std::runtime_error("unix listener");
    }
    // The socket file is unlinked so that it does not outlive the test folder's contents.
    ~UnixListener()
    {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    UnixListener(const UnixListener&) = delete;
    UnixListener& operator=(const UnixListener&) = delete;
    bool acceptOne()
    {
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0)
            return false;
        ::close(client);
        return true;
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

TEST_F(Sandbox, UnixSocketsOutsideAreDenied)
{
    UnixListener listener(folder_.path() / "outside.sock");
    // The built probe program is linked into bin_ under the name the run will look up.
    std::filesystem::create_symlink(SORVANE_UNIX_SOCKET_PROBE, bin_ / "unixprobe");
    const ToolSearchOverride override({bin_});
    const auto log = text(LocalToolchain::run({.tool = "unixprobe",
                                               .arguments = {(folder_.path() / "outside.sock").string()},
                                               .workingFolder = work_,
                                               .timeout = 30,
                                               .acceptedExitCodes = {0, 1}},
                                              token_));
    // The expected text shows that creating the socket itself was refused, before any connect to
    // the outside path.
    EXPECT_EQ(log, "socket: Permission denied\n");
    EXPECT_FALSE(listener.acceptOne());
    // Not even inside its own folder may an ordinary tool use Unix sockets.
    EXPECT_EQ(text(LocalToolchain::run(
                  {.tool = "unixprobe", .workingFolder = work_, .timeout = 30, .acceptedExitCodes = {0, 1}}, token_)),
              "server: Permission denied\n");
}

// The same probe, run under the name soffice, is allowed to create local Unix sockets; only the
// tool name differs.
TEST_F(Sandbox, OfficeEngineMayUseLocalUnixSockets)
{
    // The profile's "(allow network* (local unix-socket))" for soffice.
    std::filesystem::create_symlink(SORVANE_UNIX_SOCKET_PROBE, bin_ / "soffice");
    const ToolSearchOverride override({bin_});
    EXPECT_EQ(text(LocalToolchain::run({.tool = "soffice", .workingFolder = work_, .timeout = 30}, token_)),
              "UNIX-OK\n");
}

TEST_F(Sandbox, WritesOnlyBelowTheRootAndToDevNull)
{
    // outside is passed as readable only, so the tool can see it but not write into it.
    const auto outside = folder_.folder("outside");
    const auto marker = test::freshMarker();
    // Each step echoes a token on success or on denial; the remount attempts check that the tool
    // cannot lift the read-only mounts.
    writeTool(bin_, "writer",
              "echo inside > inside.txt && echo INSIDE-OK\n"
              "mkdir -p deeper/folder && echo deep > deeper/folder/file.txt && echo DEEP-OK\n"
              "echo null > /dev/null && echo DEVNULL-OK\n"
              "echo out > \"$1/outside.txt\" || echo OUTSIDE-DENIED\n"
              "echo tmp > \"/tmp/$2\" || echo TMP-DENIED\n"
              "mount -o remount,rw / 2>/dev/null; mount -o remount,rw \"$1\" 2>/dev/null\n"
              "echo again > \"$1/after-remount.txt\" || echo REMOUNT-DENIED\n");
    const ToolSearchOverride override({bin_});
    const auto log = text(LocalToolchain::run({.tool = "writer",
                                               .arguments = {outside.string(), marker},
                                               .workingFolder = work_,
                                               .timeout = 30,
                                               .readableOnly = {outside}},
                                              token_));
    for (const char* line : {"INSIDE-OK", "DEEP-OK", "DEVNULL-OK", "OUTSIDE-DENIED", "TMP-DENIED", "REMOUNT-DENIED"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " missing from:\n" << log;
    // This error text shows the writes were refused by a read-only mount, not because a path was
    // missing.
    EXPECT_NE(log.find("Read-only file system"), std::string::npos) << log;
    EXPECT_EQ(test::readText(work_ / "inside.txt"), "inside\n");
    EXPECT_TRUE(std::filesystem::exists(work_ / "deeper/folder/file.txt"));
    EXPECT_FALSE(std::filesystem::exists(outside / "outside.txt"));
    EXPECT_FALSE(std::filesystem::exists(outside / "after-remount.txt"));
    // The marker names the /tmp file the tool tried to write; it must not exist on the host.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("/tmp") / marker));
}

TEST_F(Sandbox, EveryRunSeesOnlyTheSystemItsFilesAndTheWorkingFolder)
{
    const auto documents = folder_.folder("documents");
    test::writeFile(documents / "listed.txt", "listed\n");
    test::writeFile(documents / "secret.txt", "secret\n");
    writeTool(bin_, "reader",
              "cat \"$1/listed.txt\" 2>/dev/null && echo LISTED-OK\n"
              "cat \"$1/secret.txt\" 2>/dev/null || echo SECRET-HIDDEN\n"
              "ls /usr/bin/env >/dev/null && echo SYSTEM-OK\n"
              "ls \"$HOME\" >/dev/null 2>&1 && [ \"$HOME\" != / ] && echo HOME-VISIBLE\n"
              "mkdir /made 2>/dev/null && echo ROOT-WRITABLE\n"
              "echo made > made.txt && echo WRITE-OK\n");
    const ToolSearchOverride override({bin_});
    // Without a listed file the tool still sees only the system and its working folder.
    for (const bool listed : {false, true}) {
        std::vector<std::filesystem::path> readable;
        if (listed)
            readable.push_back(documents / "listed.txt");
        const auto log = text(LocalToolchain::run({.tool = "reader",
                                                   .arguments = {documents.string()},
                                                   .workingFolder = work_,
                                                   .timeout = 30,
                                                   .readableOnly = readable},
                                                  token_));
        for (const char* line : {"SECRET-HIDDEN", "SYSTEM-OK", "WRITE-OK"})
            EXPECT_NE(log.find(line), std::string::npos) << line << " missing from:\n" << log;
        // LISTED-OK must appear exactly when the file was listed.
        EXPECT_EQ(log.find("LISTED-OK") != std::string::npos, listed) << log;
        // The secret file's contents never reach the log.
        EXPECT_EQ(log.find("secret"), std::string::npos) << log;
        // HOME-VISIBLE prints only when $HOME can be listed and is not "/".
        EXPECT_EQ(log.find("HOME-VISIBLE"), std::string::npos) << log;
        EXPECT_EQ(log.find("ROOT-WRITABLE"), std::string::npos) << log;
        EXPECT_TRUE(std::filesystem::exists(work_ / "made.txt"));
    }
}

// A file that names another file (an ffmpeg concat list, an image that embeds a picture by its
// path) cannot bring a file outside the run's view into the result.
TEST_F(Sandbox, ACraftedReferenceCannotCopyAPrivateFileIntoAResult)
{
    const auto privateFolder = folder_.folder("private");
    const auto secretSound = privateFolder / "secret.wav";
    // Builds a one-second sine WAV outside the sandbox, as the private file.
    const auto made = test::runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                                        "-i", "sine=frequency=440:duration=1", secretSound.string()});
    ASSERT_EQ(made.exit, 0) << made.err;
    const auto secretPicture = test::makeImage(privateFolder / "secret.png", 20, 20, 3, 200);
    // The concat list names the private sound by its absolute path.
    test::writeFile(work_ / "list.ffconcat", "ffconcat version 1.0\nfile '" + secretSound.string() + "'\n");
    // The SVG draws a black 20×20 rectangle and links the private picture over it.
    test::writeFile(work_ / "picture.svg",
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                    "width=\"20\" height=\"20\"><rect width=\"20\" height=\"20\" fill=\"black\"/><image width=\"20\" "
                    "height=\"20\" xlink:href=\"" +
                        secretPicture.string() + "\"/></svg>");

    // "-safe 0" lets ffmpeg accept the absolute path, so only the sandbox's view can stop the
    // copy.
    EXPECT_THROW(LocalToolchain::run({.tool = "ffmpeg",
                                      .arguments = {"-nostdin", "-y", "-f", "concat", "-safe", "0", "-i",
                                                    "list.ffconcat", "-c", "copy", "copied.wav"},
                                      .workingFolder = work_,
                                      .timeout = 60},
                                     token_),
                 ConversionFailure);
    // Passes when copied.wav is missing or empty.
    EXPECT_FALSE(std::filesystem::exists(work_ / "copied.wav") && std::filesystem::file_size(work_ / "copied.wav") > 0);

    // ImageMagick draws what it can of the picture; the private one is not among it.
    try {
        // ImageMagick may fail or succeed here; either outcome is fine as long as the private
        // picture is not drawn.
        LocalToolchain::run(
            {.tool = "magick", .arguments = {"picture.svg", "drawn.png"}, .workingFolder = work_, .timeout = 60},
            token_);
    } catch (const ConversionFailure&) {
    }
    // Checks the red channel of pixel (10, 10), scaled to 0–255. A value of 0 means the black
    // rectangle shows there, not the linked picture.
    if (std::filesystem::exists(work_ / "drawn.png")) {
        const auto pixel = test::runProgram(
            {"convert", (work_ / "drawn.png").string(), "-format", "%[fx:int(255*p{10,10}.r)]", "info:"});
        EXPECT_EQ(pixel.out, "0") << "the private picture was drawn into the result";
    }
}

// The writable root differs from the working folder, so writes into the working folder must be
// refused.
TEST_F(Sandbox, WritableRootOtherThanTheWorkingDirectory)
{
    const auto root = folder_.folder("root");
    writeTool(bin_, "writer",
              "echo here > \"$1/in-root.txt\" && echo ROOT-OK\n"
              "echo cwd > cwd.txt || echo CWD-DENIED\n");
    const ToolSearchOverride override({bin_});
    const auto log = text(LocalToolchain::run(
        {.tool = "writer", .arguments = {root.string()}, .workingFolder = work_, .timeout = 30, .writableRoot = root},
        token_));
    EXPECT_NE(log.find("ROOT-OK"), std::string::npos) << log;
    EXPECT_NE(log.find("CWD-DENIED"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(root / "in-root.txt"));
    EXPECT_FALSE(std::filesystem::exists(work_ / "cwd.txt"));
}

// The folder name holds a quote, a backslash, a space and a non-ASCII letter, so any quoting error
// in building the sandbox would show.
TEST_F(Sandbox, RootWithQuoteAndBackslashWorks)
{
    const auto odd = folder_.folder("we\"ird\\root Relatório");
    writeTool(bin_, "writer", "echo made > made.txt && echo \"$PWD\"\n");
    const ToolSearchOverride override({bin_});
    const auto log = text(LocalToolchain::run({.tool = "writer", .workingFolder = odd, .timeout = 30}, token_));
    // $PWD inside the tool must equal the host path exactly.
    EXPECT_EQ(log, odd.string() + "\n");
    EXPECT_EQ(test::readText(odd / "made.txt"), "made\n");
    // The run creates .engine-tmp inside the writable root.
    EXPECT_TRUE(std::filesystem::is_directory(odd / ".engine-tmp"));
}

// The writable root is given through a symbolic link, and the tool writes through the real path.
TEST_F(Sandbox, RootBehindASymbolicLinkIsResolved)
{
    const auto real = folder_.folder("real");
    const auto link = folder_.path() / "link";
    std::filesystem::create_directory_symlink(real, link);
    writeTool(bin_, "writer", "echo made > \"$1/made.txt\" && echo OK\n");
    const ToolSearchOverride override({bin_});
    // The tool's view holds the folder itself; the link that led to it is not part of it.
    const auto log = text(LocalToolchain::run(
        {.tool = "writer", .arguments = {real.string()}, .workingFolder = work_, .timeout = 30, .writableRoot = link},
        token_));
    EXPECT_NE(log.find("OK"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(real / "made.txt"));
}

TEST_F(Sandbox, OfficeGetsAPrivateSocketFolderThatIsRemoved)
{
    // The fake soffice strips the "-env:OSL_SOCKET_PATH=" prefix from its first argument to get
    // the socket folder. It then writes to /var/tmp and checks whether the file appears in that
    // folder, which shows /var/tmp is the same folder.
    writeTool(bin_, "soffice",
              "folder=\"${1#-env:OSL_SOCKET_PATH=}\"\n"
              "echo \"$folder\"\n"
              "stat -c %a \"$folder\"\n"
              "touch \"$folder/probe\" && echo SOCKET-WRITABLE\n"
              "touch \"/var/tmp/$MARK\" && test -e \"$folder/$MARK\" && echo PIPE-FOLDER-IS-SOCKET-FOLDER\n"
              "shift; echo \"args:$*\"\n"
              "exit \"${EXIT_WITH:-0}\"\n");
    const ToolSearchOverride override({bin_});
    const auto marker = test::freshMarker();
    const auto log = text(LocalToolchain::run({.tool = "soffice",
                                               .arguments = {"--headless", "--version"},
                                               .workingFolder = work_,
                                               .timeout = 30,
                                               .environment = {{"MARK", marker}}},
                                              token_));
    std::istringstream lines(log);
    std::string folder;
    std::string mode;
    std::getline(lines, folder);
    std::getline(lines, mode);
    // The expected name is "/tmp/sv-" (8 characters) plus 8 more, 16 in all.
    EXPECT_TRUE(folder.starts_with("/tmp/sv-")) << folder;
    EXPECT_EQ(folder.size(), std::string("/tmp/sv-").size() + 8) << folder;
    // Mode 700 means only the owner may enter the folder.
    EXPECT_EQ(mode, "700");
    EXPECT_NE(log.find("SOCKET-WRITABLE"), std::string::npos) << log;
    EXPECT_NE(log.find("PIPE-FOLDER-IS-SOCKET-FOLDER"), std::string::npos) << log;
    // The file written to /var/tmp inside the sandbox must not reach the host's /var/tmp.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("/var/tmp") / marker));
    // The caller's arguments follow the inserted socket argument, unchanged.
    EXPECT_NE(log.find("args:--headless --version"), std::string::npos) << log;
    // The socket folder is gone after a successful run.
    EXPECT_FALSE(std::filesystem::exists(folder));

    // Removed too when the run fails.
    expectFailure(
        [&] {
            // EXIT_WITH=3 makes the fake exit 3, which turns into a ConversionFailure.
            LocalToolchain::run({.tool = "soffice",
                                 .arguments = {"--convert-to", "pdf"},
                                 .workingFolder = work_,
                                 .timeout = 30,
                                 .environment = {{"EXIT_WITH", "3"}}},
                                token_);
        },
        "soffice could not process this file (exit 3). Check that the file is valid and the selected options fit "
        "its content.");
    std::error_code error;
    // A read error ends the scan quietly instead of failing the test.
    for (std::filesystem::directory_iterator it("/tmp", error), end; !error && it != end; it.increment(error)) {
        const auto name = it->path().filename().string();
        // "sv-" plus 8 characters gives 11, the same shape as the folder checked above.
        if (name.starts_with("sv-") && name.size() == 11) {
            // Another run may own a folder like this; ours held the probe file.
            EXPECT_FALSE(std::filesystem::exists(it->path() / "probe")) << it->path();
        }
    }
}

// Any tool other than soffice gets its arguments as given. "b c" is a single argument, printed
// with its space because $* joins them.
TEST_F(Sandbox, OtherToolsGetNoSocketFolderArgument)
{
    writeTool(bin_, "echoer", "echo \"args:$*\"\n");
    const ToolSearchOverride override({bin_});
    EXPECT_EQ(text(LocalToolchain::run(
                  {.tool = "echoer", .arguments = {"-a", "b c"}, .workingFolder = work_, .timeout = 30}, token_)),
              "args:-a b c\n");
}

// 7zz is not in bin_, so the run fails with the install text.
TEST_F(Sandbox, MissingToolFailsWithTheInstallText)
{
    const ToolSearchOverride override({bin_});
    expectFailure(
        [&] {
            LocalToolchain::run({.tool = "7zz", .arguments = {"i"}, .workingFolder = work_, .timeout = 30}, token_);
        },
        "Install 7zz to use this local operation, then reopen the file.");
    // A missing tool leaves the working folder untouched; not even .engine-tmp is created.
    EXPECT_TRUE(std::filesystem::is_empty(work_));
}

// Tools are looked up only below root, where no bwrap exists, so the run must refuse rather than
// start the tool without a sandbox.
TEST_F(Sandbox, MissingBwrapNeverRunsTheToolUnconfined)
{
    const auto root = folder_.folder("root");
    std::filesystem::create_directories(root / "usr/bin");
    writeTool(root / "usr/bin", "writer", "echo ran > \"$1/ran.txt\"\n");
    const auto override = ToolSearchOverride::belowRoot(root);
    expectFailure(
        [&] {
            LocalToolchain::run(
                {.tool = "writer", .arguments = {work_.string()}, .workingFolder = work_, .timeout = 30}, token_);
        },
        "Install bwrap to use this local operation, then reopen the file.");
    EXPECT_FALSE(std::filesystem::exists(work_ / "ran.txt"));
}

// Exit 1 is among the accepted codes, yet bwrap's own failure must be reported as a failed sandbox
// start. The message drops the "bwrap: " prefix.
TEST_F(Sandbox, SandboxThatCannotStartIsNotAToolExit)
{
    // A stand-in for a bwrap that may not create namespaces: it fails before the tool runs.
    const auto root = folder_.folder("root");
    std::filesystem::create_directories(root / "usr/bin");
    writeTool(root / "usr/bin", "bwrap", "echo 'bwrap: setting up uid map: Permission denied' >&2\nexit 1\n");
    writeTool(root / "usr/bin", "tool", "exit 0\n");
    const auto override = ToolSearchOverride::belowRoot(root);
    expectFailure(
        [&] {
            LocalToolchain::run({.tool = "tool", .workingFolder = work_, .timeout = 30, .acceptedExitCodes = {0, 1}},
                                token_);
        },
        "tool could not start in the sandbox (setting up uid map: Permission denied). Check that bwrap may "
        "create namespaces on this system, then reopen the file.");
}

// A missing working folder raises std::system_error with ENOENT, not a ConversionFailure.
TEST_F(Sandbox, WorkingDirectoryThatDoesNotExistIsAnOperatingSystemError)
{
    writeTool(bin_, "tool", "exit 0\n");
    const ToolSearchOverride override({bin_});
    try {
        LocalToolchain::run({.tool = "tool", .workingFolder = work_ / "missing", .timeout = 30}, token_);
        FAIL() << "expected an error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
}

} // namespace
} // namespace sorvane
