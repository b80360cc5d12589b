#pragma once

#include <QLocalServer>
#include <QLockFile>

#include <cstdint>
#include <filesystem>
#include <functional>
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
// maxMessage bytes, and the instance answers every request with {"ok":true} or {"error":text}.
class InstanceChannel {
public:
    static constexpr std::uint32_t maxMessage = 1 << 20;

    // $XDG_RUNTIME_DIR/sorvane, or /tmp/sorvane-<uid> without a runtime folder.
    static std::filesystem::path folder();
    static std::filesystem::path socketPath() { return folder() / "instance"; }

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
    void accept();

    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    Handler handler_;
};

} // namespace sorvane
