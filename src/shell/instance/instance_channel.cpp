/*
 * Lets a second sorvane process pass a command to the running one over a local socket in a private
 * folder. claim takes the lock file that marks the single instance, and listen must follow it to
 * open the server. accept and receive then collect each client's length-prefixed JSON request,
 * decode it, run the handler and write one framed answer. A client calls send, which frames the
 * request, waits for the answer and throws on an error reply. Clients still sending are kept in
 * connections_ with their buffers, capped in both count and total bytes.
 */
#include "shell/instance/instance_channel.h"

#include "channel/path_value.h"
#include "shell/instance/private_folder.h"

#include <QLocalSocket>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

namespace sorvane {

namespace {

using nlohmann::json;

// How long a connected client may take to send its whole request.
constexpr int requestTimeoutMs = 5000;

// A path in a request: JSON text when it is valid UTF-8, otherwise {"bytes": hex digits}, so that
// a name that is not UTF-8 arrives byte for byte.
json pathJson(const std::string& path)
{
    // For example, the one-byte name 0xff becomes {"bytes": "ff"}, written high nibble first.
    if (channel::isValidUtf8(path))
        return path;
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (char byte : path) {
        const auto c = static_cast<unsigned char>(byte);
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return json{{"bytes", hex}};
}

std::optional<std::string> pathFromJson(const json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    // Only an object whose single key is "bytes" is accepted, and an odd number of digits is
    // rejected.
    auto hex = value.is_object() && value.size() == 1 ? value.find("bytes") : value.end();
    if (hex == value.end() || !hex->is_string() || hex->get<std::string>().size() % 2 != 0)
        return std::nullopt;
    const std::string& digits = hex->get_ref<const std::string&>();
    // Only lowercase digits are accepted, as pathJson writes them, so "FF" fails.
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        int high = nibble(digits[i]);
        int low = nibble(digits[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // "4f" gives 4*16+15 = 79.
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::string answer(const std::optional<std::string>& error)
{
    // The reply is {"error": message} or {"ok": true}; send looks only for the error.
    return error ? json{{"error", *error}}.dump() : json{{"ok", true}}.dump();
}

} // namespace

std::vector<std::filesystem::path> InstanceRequest::paths() const
{
    std::vector<std::filesystem::path> out;
    for (const auto& argument : arguments) {
        std::filesystem::path path(argument);
        // Relative arguments join the sender's working directory and are normalized without
        // touching the disk: "../b" sent from "/home/u/a" gives "/home/u/b".
        out.push_back((path.is_absolute() ? path : std::filesystem::path(workingDirectory) / path).lexically_normal());
    }
    return out;
}

std::filesystem::path InstanceChannel::folder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative XDG_RUNTIME_DIR is ignored. The fallback name under /tmp carries the user id, so
    // users get separate folders.
    if (runtime && *runtime == '/')
        return std::filesystem::path(runtime) / "sorvane";
    return std::filesystem::path("/tmp") / ("sorvane-" + std::to_string(::getuid()));
}

QByteArray InstanceChannel::frame(const std::string& payload)
{
    // The length comes first as four little-endian bytes: a 300-byte payload is prefixed 2c 01 00
    // 00.
    auto size = static_cast<std::uint32_t>(payload.size());
    QByteArray out;
    out.reserve(static_cast<qsizetype>(4 + payload.size()));
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((size >> shift) & 0xff));
    out.append(payload.data(), static_cast<qsizetype>(payload.size()));
    return out;
}

std::optional<std::string> InstanceChannel::takeFrame(QByteArray& buffer)
{
    if (buffer.size() < 4)
        return std::nullopt;
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[i])) << (8 * i);
    // The size is checked before the payload arrives, so an oversized header fails at once.
    // length_error is what receive uses to drop the client.
    if (size > maxMessage)
        throw std::length_error("message too large");
    // An incomplete frame stays in the buffer until a later read completes it.
    if (buffer.size() < 4 + static_cast<qsizetype>(size))
        return std::nullopt;
    std::string payload = buffer.sliced(4, static_cast<qsizetype>(size)).toStdString();
    // The frame's bytes are removed so that any following frame starts at the front.
    buffer.remove(0, 4 + static_cast<qsizetype>(size));
    return payload;
}

std::string InstanceChannel::encode(const InstanceRequest& request)
{
    json arguments = json::array();
    for (const auto& argument : request.arguments)
        arguments.push_back(pathJson(argument));
    return json{{"command", request.command},
                {"arguments", std::move(arguments)},
                {"workingDirectory", pathJson(request.workingDirectory)}}
        .dump();
}

std::optional<InstanceRequest> InstanceChannel::decode(std::string_view text)
{
    // Parsing without exceptions turns malformed text into a discarded value, which is not an
    // object and is rejected.
    json value = json::parse(text, nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    auto command = value.find("command");
    auto arguments = value.find("arguments");
    auto cwd = value.find("workingDirectory");
    if (command == value.end() || !command->is_string() || arguments == value.end() || !arguments->is_array() ||
        cwd == value.end())
        return std::nullopt;
    auto workingDirectory = pathFromJson(*cwd);
    if (!workingDirectory)
        return std::nullopt;
    InstanceRequest request{command->get<std::string>(), {}, *workingDirectory};
    for (const auto& argument : *arguments) {
        auto path = pathFromJson(argument);
        // An empty or undecodable argument rejects the whole request.
        if (!path || path->empty())
            return std::nullopt;
        request.arguments.push_back(std::move(*path));
    }
    // "select" needs at least one path, "open" and "quit" take none, and any other command is
    // refused. So "select" with no paths fails, and so does "open" with paths.
    bool takesPaths = request.command == "select";
    if (!takesPaths && request.command != "open" && request.command != "quit")
        return std::nullopt;
    if (takesPaths == request.arguments.empty())
        return std::nullopt;
    // The working directory must be absolute, because paths() joins relative arguments to it.
    if (request.workingDirectory.empty() || request.workingDirectory.front() != '/')
        return std::nullopt;
    return request;
}

InstanceChannel::Delivery InstanceChannel::send(const InstanceRequest& request, int timeoutMs)
{
    std::filesystem::path path = socketPath();
    std::error_code ec;
    // With no folder, no instance can be listening, so no connection is tried.
    if (!std::filesystem::exists(path.parent_path(), ec))
        return Delivery::noInstance;
    ensurePrivateFolder(path.parent_path());
    std::string payload = encode(request);
    if (payload.size() > maxMessage) {
        // More files than the palette takes: the first ones over its limit still say so there,
        // where the user looks, rather than on a standard error that no one reads.
        InstanceRequest shortened = request;
        // The list is first cut to at most selectionLimit + 1 paths, then paths come off the end
        // until the request fits, keeping at least one. If even one path is too large, the
        // exception carries the message for the user.
        shortened.arguments.resize(std::min(shortened.arguments.size(), selectionLimit + 1));
        while (shortened.arguments.size() > 1 && (payload = encode(shortened)).size() > maxMessage)
            shortened.arguments.pop_back();
        if (payload.size() > maxMessage)
            throw std::runtime_error("Too many files for one request; select fewer files.");
    }
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path.string()));
    // A connection that fails within the time-out is reported as noInstance rather than as an
    // error.
    if (!socket.waitForConnected(timeoutMs))
        return Delivery::noInstance;
    socket.write(frame(payload));
    QByteArray buffer;
    std::optional<std::string> reply;
    // Reads until one whole frame is in. Each wait may take the full time-out, and an oversized
    // answer throws length_error from takeFrame.
    while (!reply) {
        if (!socket.waitForReadyRead(timeoutMs))
            throw std::runtime_error("sorvane did not answer.");
        buffer += socket.readAll();
        reply = takeFrame(buffer);
    }
    json value = json::parse(*reply, nullptr, false);
    // Any reply without an error string counts as delivered, including one that is not JSON.
    if (value.is_object() && value.contains("error") && value["error"].is_string())
        throw std::runtime_error(value["error"].get<std::string>());
    return Delivery::delivered;
}

InstanceChannel::InstanceChannel() = default;
InstanceChannel::~InstanceChannel() = default;

bool InstanceChannel::claim()
{
    std::filesystem::path path = socketPath();
    ensurePrivateFolder(path.parent_path());
    lock_ = std::make_unique<QLockFile>(QString::fromStdString((path.parent_path() / "instance.lock").string()));
    // A lock left by a process that is gone is taken over; a live holder means another instance.
    lock_->setStaleLockTime(0);
    // A wait of 0 means no waiting. On failure the lock object is released, so lock_ is set only
    // while the lock is held, and holding it keeps the claim until destruction.
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    return true;
}

void InstanceChannel::listen(Handler handler)
{
    // Requiring the claim first means only the lock holder removes and recreates the socket.
    if (!lock_)
        throw std::logic_error("listen before claim");
    std::filesystem::path path = socketPath();
    QString name = QString::fromStdString(path.string());
    // The stale socket is removed only after the lock is ours, so a live instance's socket is
    // never taken away.
    QLocalServer::removeServer(name); // a socket left by an instance that crashed
    server_ = std::make_unique<QLocalServer>();
    // UserAccessOption restricts the socket to the same user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name))
        throw std::runtime_error("The instance socket " + path.string() +
                                 " cannot be created: " + server_->errorString().toStdString());
    handler_ = std::move(handler);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { accept(); });
}

void InstanceChannel::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Every connection waiting to be heard costs memory: at the cap, the oldest one that is
        // still sending goes at once, before its time-out.
        while (connections_.size() >= maxConnections)
            drop(connections_.begin());
        connections_.push_back({socket, {}});
        // Any disconnect forgets the entry; forget does nothing if receive or drop already erased
        // it.
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket] {
            forget(socket);
            socket->deleteLater();
        });
        // The socket is the timer's context, so the timer cannot fire after the socket is deleted.
        // It aborts any client still connected after requestTimeoutMs.
        QTimer::singleShot(requestTimeoutMs, socket, [socket] { socket->abort(); });
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { receive(socket); });
    }
}

void InstanceChannel::receive(QLocalSocket* socket)
{
    // A socket missing from the list was already answered or dropped, and further data from it is
    // ignored.
    auto entry = std::find_if(connections_.begin(), connections_.end(),
                              [socket](const Connection& c) { return c.socket == socket; });
    if (entry == connections_.end())
        return;
    entry->buffer += socket->readAll();
    std::optional<std::string> payload;
    try {
        payload = takeFrame(entry->buffer);
    } catch (const std::length_error&) {
        drop(entry);
        return;
    }
    if (!payload) {
        // Too much buffered in all: the oldest others go first, then this one.
        auto buffered = [this] {
            qsizetype total = 0;
            for (const auto& c : connections_)
                total += c.buffer.size();
            return total;
        };
        // connections_ is in arrival order, so older clients go first. std::list keeps entry valid
        // while others are erased.
        while (buffered() > static_cast<qsizetype>(maxBuffered) && connections_.begin() != entry)
            drop(connections_.begin());
        if (buffered() > static_cast<qsizetype>(maxBuffered))
            drop(entry);
        return;
    }
    // Once out of the list, the client is no longer counted against the caps, and later data from
    // it is ignored.
    connections_.erase(entry);
    std::optional<std::string> error;
    if (auto request = decode(*payload))
        error = handler_ ? handler_(*request) : std::nullopt;
    else
        error = "The request was not understood.";
    socket->write(frame(answer(error)));
    socket->flush(); // the handler may have asked the loop to end
    // disconnectFromServer first writes out any bytes still pending, then closes.
    socket->disconnectFromServer();
}

void InstanceChannel::drop(std::list<Connection>::iterator entry)
{
    // The socket is taken before erase invalidates entry; abort closes at once and discards unsent
    // data.
    QLocalSocket* socket = entry->socket;
    connections_.erase(entry);
    socket->abort();
}

void InstanceChannel::forget(QLocalSocket* socket)
{
    // Erases every entry for this socket, or none if it is already gone.
    connections_.remove_if([socket](const Connection& c) { return c.socket == socket; });
}

} // namespace sorvane
