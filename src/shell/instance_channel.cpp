/*
 * Both ends of the instance channel: send() frames a JSON request, connects, and reads until one
 * whole answer frame arrives, while the server reads each accepted connection in its own readyRead
 * handler, answers once and disconnects. claim() must come before listen(); the lock file decides
 * which process is the instance, and the socket only carries requests. decode() is the gate, so
 * the handler only sees one of the three commands with fitting arguments and an absolute working
 * directory.
 */
#include "shell/instance_channel.h"

#include "shell/private_folder.h"

#include <QLocalSocket>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

namespace sorvane {

namespace {

using nlohmann::json;

// How long a connected client may take to send its whole request.
constexpr int requestTimeoutMs = 5000;

// The size goes lowest byte first, so a 300-byte payload (0x12C) starts with 2C 01 00 00.
QByteArray frame(const std::string& payload)
{
    auto size = static_cast<std::uint32_t>(payload.size());
    QByteArray out;
    out.reserve(static_cast<qsizetype>(4 + payload.size()));
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((size >> shift) & 0xff));
    out.append(payload.data(), static_cast<qsizetype>(payload.size()));
    return out;
}

// The payload of the first whole frame in `buffer`, removed from it; nothing while incomplete.
// Throws std::length_error for a frame over the limit.
std::optional<std::string> takeFrame(QByteArray& buffer)
{
    if (buffer.size() < 4)
        return std::nullopt;
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[i])) << (8 * i);
    // Checked as soon as the header is in, so an oversized frame is refused before its body is
    // buffered.
    if (size > InstanceChannel::maxMessage)
        throw std::length_error("message too large");
    // Example: a header of 10 with 8 bytes after it gives a buffer of 12, which is less than 14,
    // so nothing is taken yet.
    if (buffer.size() < 4 + static_cast<qsizetype>(size))
        return std::nullopt;
    std::string payload = buffer.sliced(4, static_cast<qsizetype>(size)).toStdString();
    buffer.remove(0, 4 + static_cast<qsizetype>(size));
    return payload;
}

std::string answer(const std::optional<std::string>& error)
{
    return error ? json{{"error", *error}}.dump() : json{{"ok", true}}.dump();
}

} // namespace

std::vector<std::filesystem::path> InstanceRequest::paths() const
{
    std::vector<std::filesystem::path> out;
    for (const auto& argument : arguments) {
        std::filesystem::path path(argument);
        // Relative arguments join the caller's directory, not this process's; lexically_normal
        // then folds . and .. without touching the disk, so /home/a with ../b/./c gives /home/b/c.
        out.push_back((path.is_absolute() ? path : std::filesystem::path(workingDirectory) / path).lexically_normal());
    }
    return out;
}

std::filesystem::path InstanceChannel::folder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute value counts; an empty or relative XDG_RUNTIME_DIR falls back to /tmp.
    if (runtime && *runtime == '/')
        return std::filesystem::path(runtime) / "sorvane";
    return std::filesystem::path("/tmp") / ("sorvane-" + std::to_string(::getuid()));
}

std::string InstanceChannel::encode(const InstanceRequest& request)
{
    return json{
        {"command", request.command}, {"arguments", request.arguments}, {"workingDirectory", request.workingDirectory}}
        .dump();
}

std::optional<InstanceRequest> InstanceChannel::decode(std::string_view text)
{
    // With exceptions off, bad JSON parses to a discarded value, which is not an object and so is
    // refused.
    json value = json::parse(text, nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    auto command = value.find("command");
    auto arguments = value.find("arguments");
    auto cwd = value.find("workingDirectory");
    if (command == value.end() || !command->is_string() || arguments == value.end() || !arguments->is_array() ||
        cwd == value.end() || !cwd->is_string())
        return std::nullopt;
    InstanceRequest request{command->get<std::string>(), {}, cwd->get<std::string>()};
    for (const auto& argument : *arguments) {
        // One argument that is not a non-empty string rejects the whole request.
        if (!argument.is_string() || argument.get<std::string>().empty())
            return std::nullopt;
        request.arguments.push_back(argument.get<std::string>());
    }
    bool takesPaths = request.command == "select";
    if (!takesPaths && request.command != "open" && request.command != "quit")
        return std::nullopt;
    // select needs paths, while open and quit take none; equal truth values mean a mismatch, e.g.
    // select with [] gives true == true.
    if (takesPaths == request.arguments.empty())
        return std::nullopt;
    if (request.workingDirectory.empty() || request.workingDirectory.front() != '/')
        return std::nullopt;
    return request;
}

InstanceChannel::Delivery InstanceChannel::send(const InstanceRequest& request, int timeoutMs)
{
    std::filesystem::path path = socketPath();
    std::error_code ec;
    // No folder means no instance was ever set up here; an error from exists counts the same.
    if (!std::filesystem::exists(path.parent_path(), ec))
        return Delivery::noInstance;
    // Checked before connecting, so no request goes to a socket in a folder another user controls.
    ensurePrivateFolder(path.parent_path());
    std::string payload = encode(request);
    if (payload.size() > maxMessage)
        throw std::runtime_error("Too many files for one request; select fewer files.");
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path.string()));
    if (!socket.waitForConnected(timeoutMs))
        return Delivery::noInstance;
    socket.write(frame(payload));
    QByteArray buffer;
    std::optional<std::string> reply;
    // The answer may come in pieces; each wait gets the full timeout again.
    while (!reply) {
        if (!socket.waitForReadyRead(timeoutMs))
            throw std::runtime_error("sorvane did not answer.");
        buffer += socket.readAll();
        reply = takeFrame(buffer);
    }
    json value = json::parse(*reply, nullptr, false);
    // Any answer without a string error counts as delivered, even text that is not JSON.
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
    // tryLock(0) makes one attempt and fails at once while a live process holds the lock; lock_ is
    // then reset, which listen() checks.
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    return true;
}

void InstanceChannel::listen(Handler handler)
{
    if (!lock_)
        throw std::logic_error("listen before claim");
    std::filesystem::path path = socketPath();
    QString name = QString::fromStdString(path.string());
    QLocalServer::removeServer(name); // a socket left by an instance that crashed
    server_ = std::make_unique<QLocalServer>();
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
        // Each socket is deleted once disconnected; the timer and the reader use it as their
        // context, so they end with it.
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A client that has not sent its whole request within requestTimeoutMs is cut off.
        QTimer::singleShot(requestTimeoutMs, socket, [socket] { socket->abort(); });
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            std::optional<std::string> payload;
            try {
                payload = takeFrame(*buffer);
            } catch (const std::length_error&) {
                // An announced size over maxMessage ends the connection without an answer.
                socket->abort();
                return;
            }
            if (!payload)
                return;
            std::optional<std::string> error;
            if (auto request = decode(*payload))
                error = handler_ ? handler_(*request) : std::nullopt;
            else
                error = "The request was not understood.";
            socket->write(frame(answer(error)));
            socket->flush(); // the handler may have asked the loop to end
            socket->disconnectFromServer();
        });
    }
}

} // namespace sorvane
