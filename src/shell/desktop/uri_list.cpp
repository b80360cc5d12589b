#include "shell/desktop/uri_list.h"

#include <cctype>
#include <optional>
#include <string_view>

#include <unistd.h>

namespace sorvane {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool sameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool isThisHost(std::string_view host)
{
    if (host.empty() || sameLetters(host, "localhost"))
        return true;
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 && sameLetters(host, name);
}

// The path of a file: URI as bytes, its escapes undone byte for byte (a name that is not UTF-8
// stays as it is); nothing for another scheme, another host or a malformed escape.
std::optional<std::string> localPath(std::string_view uri)
{
    if (uri.size() < 5 || !sameLetters(uri.substr(0, 5), "file:"))
        return std::nullopt;
    uri.remove_prefix(5);
    if (uri.substr(0, 2) == "//") {
        uri.remove_prefix(2);
        std::size_t slash = uri.find('/');
        if (slash == std::string_view::npos || !isThisHost(uri.substr(0, slash)))
            return std::nullopt;
        uri.remove_prefix(slash);
    }
    uri = uri.substr(0, uri.find_first_of("?#"));
    // A NUL byte ends a path for the system: "/tmp\0/x" would name /tmp.
    if (uri.empty() || uri.front() != '/' || uri.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string path;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] != '%') {
            path += uri[i];
            continue;
        }
        if (i + 2 >= uri.size())
            return std::nullopt;
        int high = hexDigit(uri[i + 1]);
        int low = hexDigit(uri[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

} // namespace

std::vector<std::filesystem::path> filesFromUriList(const std::string& text)
{
    std::vector<std::filesystem::path> files;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0'))
            line.pop_back();
        // Comments, and the "copy" or "cut" line of gnome-copied-files.
        if (line.empty() || line.front() == '#' || line == "copy" || line == "cut")
            continue;
        if (auto path = localPath(line))
            files.emplace_back(std::move(*path));
    }
    return files;
}

} // namespace sorvane
