// Feeds arbitrary bytes to the instance channel as a client would send them: frames are taken
// from a buffer that grows in pieces, each frame's JSON is read as a request, and whatever reads
// must encode and read back to the same request.
#include "shell/instance/instance_channel.h"

#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using sorvane::InstanceChannel;
    // The first byte sets the piece size, so that frames split across reads are covered too.
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 64;
    QByteArray buffer;
    for (std::size_t at = 1; at < size; at += piece) {
        buffer.append(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(std::min(piece, size - at)));
        try {
            while (auto payload = InstanceChannel::takeFrame(buffer)) {
                auto request = InstanceChannel::decode(*payload);
                if (!request)
                    continue;
                auto again = InstanceChannel::decode(InstanceChannel::encode(*request));
                if (!again || again->command != request->command || again->arguments != request->arguments ||
                    again->workingDirectory != request->workingDirectory)
                    std::abort();
                for (const auto& path : request->paths())
                    if (!path.is_absolute())
                        std::abort();
            }
        } catch (const std::length_error&) {
            return 0; // a frame over the limit ends the connection
        }
    }
    return 0;
}
