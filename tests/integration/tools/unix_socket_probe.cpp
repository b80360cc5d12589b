// A fake tool for the sandbox tests.
//   unix_socket_probe            serves a Unix socket in a file of its working directory, connects
//                                to it and prints "UNIX-OK" when a word made it through.
//   unix_socket_probe PATH       connects to the Unix socket PATH and prints "CONNECTED".
// Any other soffice-style argument ("-env:...") is ignored. Failures print the system's error.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

sockaddr_un addressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

int connectTo(const std::string& path)
{
    const auto address = addressOf(path);
    const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (client < 0) {
        std::perror("socket");
        return 1;
    }
    if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        return 1;
    }
    if (::write(client, "ESCAPED", 7) != 7)
        return 1;
    std::printf("CONNECTED\n");
    return 0;
}

int serveLocally()
{
    const auto address = addressOf("probe.sock");
    const auto* generic = reinterpret_cast<const sockaddr*>(&address);
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (server < 0 || ::bind(server, generic, sizeof address) != 0 || ::listen(server, 1) != 0) {
        std::perror("server");
        return 1;
    }
    const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (client < 0 || ::connect(client, generic, sizeof address) != 0 || ::write(client, "UNIX-OK", 7) != 7) {
        std::perror("client");
        return 1;
    }
    const int peer = ::accept(server, nullptr, nullptr);
    char word[8] = {};
    if (peer < 0 || ::read(peer, word, 7) != 7) {
        std::perror("accept");
        return 1;
    }
    std::printf("%s\n", word);
    ::unlink("probe.sock");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-env:", 5) != 0)
            return connectTo(argv[i]);
    }
    return serveLocally();
}
