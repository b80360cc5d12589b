// The paths a selection arrives with: a text/uri-list (or gnome-copied-files) text from the
// clipboard or a drop, and the arguments of `sorvane select` taken against the caller's working
// directory. Every path that comes out is absolute and free of NUL bytes.
#include "shell/desktop/uri_list.h"
#include "shell/instance/instance_channel.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& path : sorvane::filesFromUriList(text))
        if (!path.is_absolute() || path.native().find('\0') != std::string::npos)
            std::abort();

    // The same bytes as select's arguments, split at line ends, the first one the working folder.
    sorvane::InstanceRequest request{"select", {}, "/"};
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (start == 0)
            request.workingDirectory = "/" + line;
        else if (!line.empty())
            request.arguments.push_back(line);
        start = end + 1;
    }
    if (request.arguments.empty())
        return 0;
    auto decoded = sorvane::InstanceChannel::decode(sorvane::InstanceChannel::encode(request));
    if (!decoded || decoded->arguments != request.arguments || decoded->workingDirectory != request.workingDirectory)
        std::abort();
    for (const auto& path : decoded->paths())
        if (!path.is_absolute())
            std::abort();
    return 0;
}
