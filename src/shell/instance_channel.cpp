#include "shell/instance_channel.h"

#include <QLocalSocket>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

std::filesystem::path InstanceChannel::socketPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path folder = runtime && *runtime == '/'
                                       ? std::filesystem::path(runtime) / "sorvane"
                                       : std::filesystem::path("/tmp") / ("sorvane-" + std::to_string(getuid()));
    return folder / "instance";
}

std::vector<char> InstanceChannel::encode(const InstanceRequest& request)
{
    std::string payload = request.command;
    for (const auto& path : request.paths) {
        payload += '\0';
        payload += path;
    }
    auto size = static_cast<std::uint32_t>(payload.size());
    std::vector<char> frame(4 + payload.size());
    std::memcpy(frame.data(), &size, 4);
    std::memcpy(frame.data() + 4, payload.data(), payload.size());
    return frame;
}

std::optional<InstanceRequest> InstanceChannel::decode(const std::vector<char>& payload)
{
    InstanceRequest request;
    std::string field;
    bool first = true;
    auto flush = [&] {
        if (first)
            request.command = field;
        else
            request.paths.push_back(field);
        first = false;
        field.clear();
    };
    for (char c : payload) {
        if (c == '\0')
            flush();
        else
            field += c;
    }
    flush();
    if (request.command != "open" && request.command != "select" && request.command != "quit")
        return std::nullopt;
    for (const auto& path : request.paths)
        if (path.empty() || path.front() != '/')
            return std::nullopt;
    return request;
}

bool InstanceChannel::send(const InstanceRequest& request, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath().string()));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    auto frame = encode(request);
    socket.write(frame.data(), static_cast<qint64>(frame.size()));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The instance closes the connection once it has taken the request.
    socket.waitForDisconnected(timeoutMs);
    return true;
}

bool InstanceChannel::listen(std::function<void(InstanceRequest)> onRequest)
{
    std::filesystem::path path = socketPath();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    ::chmod(path.parent_path().c_str(), 0700);
    QString name = QString::fromStdString(path.string());
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500))
            return false; // another instance answers
    }
    QLocalServer::removeServer(name); // a socket left by a crashed instance
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name))
        return false;
    onRequest_ = std::move(onRequest);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (socket->bytesAvailable() < 4)
                    return;
                std::uint32_t size = 0;
                socket->peek(reinterpret_cast<char*>(&size), 4);
                if (size > maxFrame) {
                    socket->abort();
                    return;
                }
                if (socket->bytesAvailable() < 4 + static_cast<qint64>(size))
                    return;
                socket->skip(4);
                std::vector<char> payload(size);
                socket->read(payload.data(), size);
                socket->disconnectFromServer();
                if (auto request = decode(payload); request && onRequest_)
                    onRequest_(std::move(*request));
            });
        }
    });
    return true;
}

} // namespace sorvane
