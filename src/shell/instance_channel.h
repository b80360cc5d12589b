#pragma once

#include <QLocalServer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// One request from the command line to the running instance.
struct InstanceRequest {
    std::string command; // "open", "select" or "quit"
    std::vector<std::string> paths;
};

// The local socket that makes sorvane one instance per user and carries `open`, `select` and
// `quit` to it. The socket lives in a folder only the user can enter; frames are a 32-bit length
// and NUL-separated fields, at most maxFrame bytes.
class InstanceChannel {
public:
    static constexpr std::uint32_t maxFrame = 1 << 20;

    static std::filesystem::path socketPath();
    static std::vector<char> encode(const InstanceRequest& request);
    // Decodes one whole frame payload (without the length); nothing when malformed.
    static std::optional<InstanceRequest> decode(const std::vector<char>& payload);

    // Sends a request to the running instance; false when none answers.
    static bool send(const InstanceRequest& request, int timeoutMs = 2000);

    // Starts listening; false when another instance already listens.
    bool listen(std::function<void(InstanceRequest)> onRequest);

private:
    std::unique_ptr<QLocalServer> server_;
    std::function<void(InstanceRequest)> onRequest_;
};

} // namespace sorvane
