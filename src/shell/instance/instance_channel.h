#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// One request from the command line to the running instance.
struct InstanceRequest {
    std::string command;                // "open", "select" or "quit"
    std::vector<std::string> arguments; // as the caller typed them
    std::string workingDirectory;       // the caller's, absolute

    // The arguments as absolute paths, relative ones taken from the caller's working directory.
    std::vector<std::filesystem::path> paths() const;
};

// The local socket that makes sorvane one instance per user and carries `open`, `select` and
// `quit` to it. The socket and a lock file live in a folder only the user can enter (checked on
// both sides); each message is a 32-bit little-endian length and a JSON object of at most
// maxMessage bytes (paths as text, or as {"bytes": hex} when they are not UTF-8), and the instance answers every
// request with {"ok":true} or {"error":text}.
class InstanceChannel {
public:
    static constexpr std::uint32_t maxMessage = 1 << 20;
    // Connections still sending their request, and the bytes they may hold in all; beyond either
    // the oldest is dropped.
    static constexpr std::size_t maxConnections = 16;
    static constexpr std::size_t maxBuffered = 4 * std::size_t(maxMessage);
    // The palette takes this many files at most; a longer `select` sends one more than this, so
    // that the palette says there are too many.
    static constexpr std::size_t selectionLimit = 100;

    // $XDG_RUNTIME_DIR/sorvane, or /tmp/sorvane-<uid> without a runtime folder.
    static std::filesystem::path folder();
    static std::filesystem::path socketPath() { return folder() / "instance"; }

    // One frame: the payload's length as 32 bits, little-endian, then the payload.
    static QByteArray frame(const std::string& payload);
    // The payload of the first whole frame in `buffer`, removed from it; nothing while incomplete.
    // Throws std::length_error for a frame over maxMessage.
    static std::optional<std::string> takeFrame(QByteArray& buffer);

    static std::string encode(const InstanceRequest& request);
    // Nothing when the text is not a well-formed request.
    static std::optional<InstanceRequest> decode(std::string_view json);

    enum class Delivery { delivered, noInstance };
    // Sends a request and waits for the answer. Throws std::runtime_error when the folder is not
    // private, the request is too large, or the instance refused it (with its reason).
    static Delivery send(const InstanceRequest& request, int timeoutMs = 3000);

    // Handles one request; returns an error text to refuse it, or nothing.
    using Handler = std::function<std::optional<std::string>(const InstanceRequest&)>;

    InstanceChannel();
    ~InstanceChannel();
    // Takes the instance lock: false when another instance holds it. Throws std::runtime_error
    // when the folder is not private.
    bool claim();
    // Starts answering on the socket, once the instance is ready to serve (after claim()); until
    // then callers find no socket and wait. Throws std::runtime_error when it cannot be created.
    void listen(Handler handler);

private:
    struct Connection {
        QLocalSocket* socket;
        QByteArray buffer;
    };
    void accept();
    void receive(QLocalSocket* socket);
    void drop(std::list<Connection>::iterator entry);
    void forget(QLocalSocket* socket);

    std::unique_ptr<QLockFile> lock_;
    // Before the server, which reports its sockets' ends to it as it goes.
    std::list<Connection> connections_; // oldest first
    std::unique_ptr<QLocalServer> server_;
    Handler handler_;
};

} // namespace sorvane
