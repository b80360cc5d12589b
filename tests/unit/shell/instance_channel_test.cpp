/*
 * Tests the per-user single-instance channel: the private folder it lives in, the request format
 * and its byte-safe encoding, and a live server on a Unix socket. Each live test points
 * XDG_RUNTIME_DIR at a temporary folder through RuntimeFolder. It then runs the channel on a Qt
 * thread through ServerThread while the test thread calls the blocking send. StalledClient writes
 * a partial frame by hand so that the tests can check the server's limits on idle connections and
 * on buffered bytes.
 */
#include "shell/instance/instance_channel.h"
#include "shell/instance/private_folder.h"

#include "support/fixtures.h"
#include "support/named_rows.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include <atomic>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace sorvane {
namespace {

using test::TempFolder;

// Returns the permission and special bits; lstat does not follow links, so a symlink reports its
// own mode, and a failed lstat leaves the zeroed struct, giving 0.
unsigned modeOf(const std::filesystem::path& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// One case for ensurePrivateFolder: how to set up the path, and the text its refusal must contain.
struct FolderRow {
    const char* name;
    // Prepares the path (or leaves it missing); returns the path to check.
    std::function<std::filesystem::path(const TempFolder&)> prepare;
    const char* refusal; // empty: accepted
};

void PrintTo(const FolderRow& row, std::ostream* out)
{
    *out << row.name;
}

class PrivateFolderTable : public testing::TestWithParam<FolderRow> {};

TEST_P(PrivateFolderTable, AcceptsOnlyAFolderOfThisUserWithMode0700)
{
    TempFolder temp;
    std::filesystem::path folder = GetParam().prepare(temp);
    std::string refusal = GetParam().refusal;
    // An empty refusal means the call must succeed and leave the folder at 0700, whether it was
    // missing before or already there.
    if (refusal.empty()) {
        ensurePrivateFolder(folder);
        EXPECT_EQ(modeOf(folder), 0700u);
        return;
    }
    // A refusal must be a runtime_error whose message contains both the expected reason and the
    // folder's path.
    try {
        ensurePrivateFolder(folder);
        FAIL() << "accepted " << folder;
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(refusal), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(folder.string()), std::string::npos) << e.what();
    }
}

std::filesystem::path missingFolder(const TempFolder& temp)
{
    return temp / "sorvane";
}

std::filesystem::path folderWithMode(const TempFolder& temp, mode_t mode)
{
    // Created at 0700 and then chmodded, because mkdir's mode is reduced by the umask while
    // chmod's is not.
    std::filesystem::path folder = temp / "sorvane";
    ::mkdir(folder.c_str(), 0700);
    ::chmod(folder.c_str(), mode);
    return folder;
}

std::filesystem::path linkToPrivateFolder(const TempFolder& temp)
{
    ::mkdir((temp / "real").c_str(), 0700);
    // The link's target is a 0700 folder of this user, so the refusal can only come from the path
    // being a link.
    std::filesystem::create_directory_symlink(temp / "real", temp / "sorvane");
    return temp / "sorvane";
}

std::filesystem::path plainFile(const TempFolder& temp)
{
    return test::writeFile(temp / "sorvane", "x");
}

std::filesystem::path folderOfAnotherUser(const TempFolder& temp)
{
    // As root, hand a folder to another user; otherwise /root is one.
    if (::getuid() != 0)
        return "/root";
    std::filesystem::path folder = folderWithMode(temp, 0700);
    // Hands the folder to another uid; if chown fails the row throws instead of testing a folder
    // that is still ours.
    if (::chown(folder.c_str(), 65534, 65534) != 0)
        throw std::runtime_error("chown failed");
    return folder;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PrivateFolderTable,
    testing::Values(FolderRow{"missing_is_created_0700", missingFolder, ""},
                    FolderRow{"ours_and_0700", [](const TempFolder& temp) { return folderWithMode(temp, 0700); }, ""},
                    FolderRow{"pre_created_open_to_everyone",
                              [](const TempFolder& temp) { return folderWithMode(temp, 0777); },
                              "is open to other users"},
                    FolderRow{"group_readable", [](const TempFolder& temp) { return folderWithMode(temp, 0750); },
                              "is open to other users"},
                    FolderRow{"a_link_to_a_private_folder", linkToPrivateFolder, "is a symbolic link"},
                    FolderRow{"a_file", plainFile, "is not a folder"},
                    FolderRow{"owned_by_another_user", folderOfAnotherUser, "belongs to another user"}),
    test::RowName());

// A raw request text and whether decode must accept it.
struct DecodeRow {
    const char* name;
    const char* json;
    bool valid;
};

void PrintTo(const DecodeRow& row, std::ostream* out)
{
    *out << row.name;
}

class DecodeTable : public testing::TestWithParam<DecodeRow> {};

TEST_P(DecodeTable, AcceptsOnlyWellFormedRequests)
{
    EXPECT_EQ(InstanceChannel::decode(GetParam().json).has_value(), GetParam().valid) << GetParam().json;
}

// The rows pin these rules: open and quit take no arguments and select needs at least one; the
// working directory must be absolute; each argument is either a non-empty string or a bytes object
// of non-empty, even-length hex; all three keys must be present.
INSTANTIATE_TEST_SUITE_P(
    Rows, DecodeTable,
    testing::Values(
        DecodeRow{"open", R"({"command":"open","arguments":[],"workingDirectory":"/home/a"})", true},
        DecodeRow{"select", R"({"command":"select","arguments":["a.pdf","/b"],"workingDirectory":"/home/a"})", true},
        DecodeRow{"quit", R"({"command":"quit","arguments":[],"workingDirectory":"/"})", true},
        DecodeRow{"select_without_files", R"({"command":"select","arguments":[],"workingDirectory":"/"})", false},
        DecodeRow{"open_with_files", R"({"command":"open","arguments":["a"],"workingDirectory":"/"})", false},
        DecodeRow{"unknown_command", R"({"command":"run","arguments":[],"workingDirectory":"/"})", false},
        DecodeRow{"relative_working_directory", R"({"command":"open","arguments":[],"workingDirectory":"home"})",
                  false},
        DecodeRow{"empty_argument", R"({"command":"select","arguments":[""],"workingDirectory":"/"})", false},
        DecodeRow{"number_argument", R"({"command":"select","arguments":[3],"workingDirectory":"/"})", false},
        DecodeRow{"missing_key", R"({"command":"open","arguments":[]})", false},
        DecodeRow{"not_json", "open\0/a", false}, DecodeRow{"array", "[1,2]", false},
        DecodeRow{"bytes_argument", R"({"command":"select","arguments":[{"bytes":"62ff"}],"workingDirectory":"/"})",
                  true},
        DecodeRow{"bytes_working_directory", R"({"command":"open","arguments":[],"workingDirectory":{"bytes":"2fff"}})",
                  true},
        DecodeRow{"odd_hex", R"({"command":"select","arguments":[{"bytes":"62f"}],"workingDirectory":"/"})", false},
        DecodeRow{"not_hex", R"({"command":"select","arguments":[{"bytes":"zz"}],"workingDirectory":"/"})", false},
        DecodeRow{"empty_bytes", R"({"command":"select","arguments":[{"bytes":""}],"workingDirectory":"/"})", false}),
    test::RowName());

TEST(InstanceRequest, ResolvesRelativeArgumentsAgainstTheCallersFolder)
{
    // Relative names are joined to the working directory and their .. steps resolved, so
    // ../a.tar.gz under /home/u/docs becomes /home/u/a.tar.gz; absolute names pass through
    // unchanged.
    InstanceRequest request{"select", {"Relatório.final.pdf", "../a.tar.gz", "/abs/x.png"}, "/home/u/docs"};
    // The request goes through encode and decode first, so the round trip is part of what is
    // checked.
    auto decoded = InstanceChannel::decode(InstanceChannel::encode(request));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->paths(), (std::vector<std::filesystem::path>{"/home/u/docs/Relatório.final.pdf",
                                                                    "/home/u/a.tar.gz", "/abs/x.png"}));
}

TEST(InstanceRequest, CarriesNamesThatAreNotUtf8ByteForByte)
{
    // Invalid UTF-8 bytes are mixed with valid UTF-8 names, in both the arguments and the folder,
    // so that both wire forms are exercised.
    InstanceRequest request{"select", {"bad\xff.pdf", "Relat\xC3\xB3rio.pdf", "\xE9t\xE9 [1]?.png"}, "/home/\xfe"};
    std::string wire = InstanceChannel::encode(request);
    // Names that are UTF-8 stay plain text on the wire.
    EXPECT_NE(wire.find("\"Relat\xC3\xB3rio.pdf\""), std::string::npos) << wire;
    auto decoded = InstanceChannel::decode(wire);
    ASSERT_TRUE(decoded);
    // Every name must come back byte for byte, and the joined path keeps the raw bytes of both the
    // folder and the file.
    EXPECT_EQ(decoded->arguments, request.arguments);
    EXPECT_EQ(decoded->workingDirectory, request.workingDirectory);
    EXPECT_EQ(decoded->paths().front().string(), "/home/\xfe/bad\xff.pdf");
}

// Points XDG_RUNTIME_DIR at a temporary folder while it lives.
class RuntimeFolder {
public:
    // Saves any old value so the destructor can restore it, or unset the variable when there was
    // none.
    RuntimeFolder()
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old)
            old_ = old;
        ::setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1);
    }
    ~RuntimeFolder()
    {
        if (old_)
            ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    const TempFolder& temp() const { return temp_; }

private:
    TempFolder temp_;
    std::optional<std::string> old_;
};

// Runs an instance's channel on its own thread, so that the blocking client can talk to it.
class ServerThread {
public:
    // The channel is created, claimed and started inside context_'s thread, so its Qt objects
    // belong to that thread; the constructor blocks until the claim result is known.
    explicit ServerThread(InstanceChannel::Handler handler)
    {
        thread_.start();
        context_.moveToThread(&thread_);
        // The lambda captures this promise and the handler by reference; the get() below keeps
        // both alive until set_value has run.
        std::promise<bool> listening;
        QMetaObject::invokeMethod(&context_, [&] {
            channel_ = std::make_unique<InstanceChannel>();
            bool claimed = channel_->claim();
            if (claimed)
                channel_->listen(handler);
            listening.set_value(claimed);
        });
        listening_ = listening.get_future().get();
    }
    ~ServerThread()
    {
        // Destroys the channel on its own thread, and BlockingQueuedConnection waits for that to
        // finish before the thread is asked to quit.
        QMetaObject::invokeMethod(
            &context_, [this] { channel_.reset(); }, Qt::BlockingQueuedConnection);
        // quit and then wait, so the thread has stopped before context_ and thread_ are destroyed.
        thread_.quit();
        thread_.wait();
    }
    bool listening() const { return listening_; }

private:
    QThread thread_;
    QObject context_;
    std::unique_ptr<InstanceChannel> channel_;
    // Stays false when another instance already holds the claim, and listen is then never called.
    bool listening_ = false;
};

TEST(InstanceChannel, CarriesARequestAndItsAnswer)
{
    RuntimeFolder runtime;
    std::vector<InstanceRequest> received;
    std::mutex mutex;
    // The handler runs on the server thread, so received is guarded by the mutex; returning text
    // refuses the request with that text, while nullopt accepts it.
    ServerThread server([&](const InstanceRequest& request) -> std::optional<std::string> {
        std::lock_guard lock(mutex);
        received.push_back(request);
        if (request.command == "open")
            return std::string("sorvane is busy.");
        return std::nullopt;
    });
    ASSERT_TRUE(server.listening());
    // The channel's folder is expected to be created private to the user.
    EXPECT_EQ(modeOf(InstanceChannel::folder()), 0700u);

    InstanceRequest select{"select", {"a.pdf"}, "/tmp"};
    EXPECT_EQ(InstanceChannel::send(select), InstanceChannel::Delivery::delivered);
    // A refusal comes back as the instance's text.
    try {
        // send is expected to report the refusal by throwing a runtime_error that carries the
        // handler's text.
        InstanceChannel::send({"open", {}, "/tmp"});
        ADD_FAILURE() << "the refusal was not reported";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "sorvane is busy.");
    }
    // Both sends have returned with the handler's outcome, so both requests are expected to have
    // been recorded by now.
    std::lock_guard lock(mutex);
    ASSERT_EQ(received.size(), 2u);
    // The relative a.pdf is resolved against the sender's /tmp.
    EXPECT_EQ(received[0].paths(), std::vector<std::filesystem::path>{"/tmp/a.pdf"});
}

TEST(InstanceChannel, MoreFilesThanOneMessageHoldsStillReachThePalette)
{
    // Over 1 MiB of paths: the palette gets more than it takes, and says so itself.
    RuntimeFolder runtime;
    std::vector<InstanceRequest> received;
    std::mutex mutex;
    ServerThread server([&](const InstanceRequest& request) -> std::optional<std::string> {
        std::lock_guard lock(mutex);
        received.push_back(request);
        return std::nullopt;
    });
    ASSERT_TRUE(server.listening());
    InstanceRequest select{"select", {}, "/tmp"};
    // 6000 arguments of about 215 bytes each make roughly 1.3 MB of JSON, which the next line
    // requires to exceed maxMessage.
    for (int i = 0; i < 6000; ++i)
        select.arguments.push_back("/home/u/" + std::string(200, 'x') + "-" + std::to_string(i) + ".pdf");
    ASSERT_GT(InstanceChannel::encode(select).size(), InstanceChannel::maxMessage);
    EXPECT_EQ(InstanceChannel::send(select), InstanceChannel::Delivery::delivered);
    std::lock_guard lock(mutex);
    ASSERT_EQ(received.size(), 1u);
    // Exactly selectionLimit + 1 arguments are expected to arrive, starting with the sender's
    // first one.
    EXPECT_EQ(received[0].arguments.size(), InstanceChannel::selectionLimit + 1);
    EXPECT_EQ(received[0].arguments.front(), select.arguments.front());
}

// A client that connects and sends part of a large request, then stalls.
class StalledClient {
public:
    // Builds a frame whose 4-byte length header, copied in host byte order, claims maxMessage
    // bytes but is followed by only sent filler bytes, so the body never completes.
    explicit StalledClient(std::size_t sent)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = InstanceChannel::socketPath().string();
        std::copy(path.begin(), path.end(), address.sun_path);
        // Throws when nothing is listening at the channel's socket path.
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect");
        std::string bytes(4 + sent, 'x');
        std::uint32_t size = InstanceChannel::maxMessage;
        std::memcpy(bytes.data(), &size, 4);
        std::size_t done = 0;
        // Loops because a stream send may write less than asked; the server may also close the
        // connection partway through a large write.
        while (done < bytes.size()) {
            ssize_t written = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (written <= 0)
                break; // dropped already
            done += static_cast<std::size_t>(written);
        }
    }
    ~StalledClient() { ::close(fd_); }
    StalledClient(const StalledClient&) = delete;
    StalledClient& operator=(const StalledClient&) = delete;
    // True once the instance has closed the connection.
    bool dropped() const
    {
        // A zero timeout makes the check non-blocking, and no readable event means the connection
        // is still open.
        pollfd poll{fd_, POLLIN, 0};
        if (::poll(&poll, 1, 0) <= 0)
            return false;
        char byte = 0;
        // A recv of 0 (end of stream) or an error means the server closed the socket; a received
        // byte would mean it is still open.
        return ::recv(fd_, &byte, 1, MSG_DONTWAIT) <= 0;
    }

private:
    int fd_ = -1;
};

TEST(InstanceChannel, CapsStalledConnectionsAndTheirBytes)
{
    RuntimeFolder runtime;
    std::atomic<int> requests{0};
    ServerThread server([&](const InstanceRequest&) -> std::optional<std::string> {
        ++requests;
        return std::nullopt;
    });
    ASSERT_TRUE(server.listening());

    // Many small stalled requests: only the newest maxConnections stay, at once (not after the
    // time-out of a request).
    std::vector<std::unique_ptr<StalledClient>> small;
    // 40 clients, each holding a 1000-byte partial request, are more than maxConnections.
    for (int i = 0; i < 40; ++i)
        small.push_back(std::make_unique<StalledClient>(1000));
    auto openCount = [](const std::vector<std::unique_ptr<StalledClient>>& clients) {
        return std::count_if(clients.begin(), clients.end(), [](const auto& c) { return !c->dropped(); });
    };
    // Polls every 10 ms for up to about a second until at most limit clients remain open, then
    // returns the final count.
    auto waitForAtMost = [&](const std::vector<std::unique_ptr<StalledClient>>& clients, long limit) {
        for (int tries = 0; tries < 100 && openCount(clients) > limit; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return openCount(clients);
    };
    EXPECT_LE(waitForAtMost(small, long(InstanceChannel::maxConnections)), long(InstanceChannel::maxConnections));
    // The oldest connections are expected to be dropped, so the last one opened must survive.
    EXPECT_FALSE(small.back()->dropped()) << "the newest connection was dropped";
    // Closing the small clients frees their slots before the round of large ones.
    small.clear();

    // Large stalled requests: the bytes they hold stay under the cap.
    constexpr std::size_t part = 700 * 1024;
    std::vector<std::unique_ptr<StalledClient>> large;
    for (int i = 0; i < 12; ++i)
        large.push_back(std::make_unique<StalledClient>(part));
    // Each large client holds part bytes plus its 4-byte header, so at most maxBuffered / (part +
    // 4) can stay; for a 4 MiB cap that would be 5.
    long fit = long(InstanceChannel::maxBuffered / (part + 4));
    EXPECT_LE(waitForAtMost(large, fit), fit);

    // A real request still gets through.
    EXPECT_EQ(InstanceChannel::send({"open", {}, "/tmp"}), InstanceChannel::Delivery::delivered);
    EXPECT_EQ(requests.load(), 1);
}

TEST(InstanceChannel, IsOneInstancePerUser)
{
    RuntimeFolder runtime;
    ServerThread first([](const InstanceRequest&) { return std::nullopt; });
    ASSERT_TRUE(first.listening());
    // A second channel under the same runtime folder is expected to find the first one holding the
    // claim.
    InstanceChannel second;
    EXPECT_FALSE(second.claim());
}

TEST(InstanceChannel, FindsNoInstanceWhenNoneRuns)
{
    RuntimeFolder runtime;
    // With nothing listening, send is expected to report noInstance rather than throw.
    EXPECT_EQ(InstanceChannel::send({"quit", {}, "/"}, 200), InstanceChannel::Delivery::noInstance);
}

TEST(InstanceChannel, NeverUsesAFolderOthersCanEnter)
{
    // Another user pre-created the folder open to everyone and could have put a socket there.
    RuntimeFolder runtime;
    std::filesystem::path folder = runtime.temp() / "sorvane";
    ::mkdir(folder.c_str(), 0700);
    ::chmod(folder.c_str(), 0777);
    // The folder was chmodded to 0777 past the umask; both sending and claiming are expected to
    // refuse it rather than use it or change its mode.
    EXPECT_THROW(InstanceChannel::send({"select", {"/secret.pdf"}, "/"}, 200), std::runtime_error);
    InstanceChannel channel;
    EXPECT_THROW(channel.claim(), std::runtime_error);
    EXPECT_EQ(modeOf(folder), 0777u) << "the folder is left as it was";
}

} // namespace
} // namespace sorvane
