#include "core/platform/png_header.h"

#include "core/platform/png_encoder.h"

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace sorvane {
namespace {

constexpr std::array<std::uint8_t, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t largestLength = 0x7fff'ffff;
// The image library's PNG reader skips larger ancillary chunks with a warning; such a file gets
// no answer here.
constexpr std::uint32_t largestChunk = 8'000'000;

class File {
public:
    explicit File(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool opened() const { return fd_ >= 0; }

    // Exactly bytes.size() bytes from the current position; false at the end of the file or on an error.
    bool read(std::span<std::uint8_t> bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t count = ::read(fd_, bytes.data() + done, bytes.size() - done);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return false;
            done += static_cast<std::size_t>(count);
        }
        return true;
    }

private:
    int fd_;
};

std::uint32_t bigEndian(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

bool isLetter(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A chunk's type and data, read whole and checked against its checksum.
struct Chunk {
    std::string_view type() const { return {reinterpret_cast<const char*>(typeBytes.data()), typeBytes.size()}; }
    std::array<std::uint8_t, 4> typeBytes{};
    std::vector<std::uint8_t> data;
};

std::optional<Chunk> readChunk(File& file)
{
    std::array<std::uint8_t, 8> head{};
    if (!file.read(head))
        return std::nullopt;
    const std::uint32_t length = bigEndian(head.data());
    Chunk chunk;
    std::copy(head.begin() + 4, head.end(), chunk.typeBytes.begin());
    for (const std::uint8_t c : chunk.typeBytes) {
        if (!isLetter(c))
            return std::nullopt;
    }
    if (length > largestLength || length > largestChunk)
        return std::nullopt;
    // The image data itself is not read: the header ends where it starts.
    if (chunk.type() == "IDAT")
        return chunk;
    chunk.data.resize(length);
    std::array<std::uint8_t, 4> stored{};
    if (!file.read(chunk.data) || !file.read(stored))
        return std::nullopt;
    uLong crc = ::crc32(0L, chunk.typeBytes.data(), static_cast<uInt>(chunk.typeBytes.size()));
    crc = ::crc32(crc, chunk.data.data(), static_cast<uInt>(chunk.data.size()));
    if (crc != bigEndian(stored.data()))
        return std::nullopt;
    return chunk;
}

} // namespace

std::optional<PngHeader> readPngHeader(const std::filesystem::path& path)
{
    File file(path);
    if (!file.opened())
        return std::nullopt;
    std::array<std::uint8_t, signature.size()> start{};
    if (!file.read(start) || start != signature)
        return std::nullopt;

    const std::optional<Chunk> ihdr = readChunk(file);
    if (!ihdr || ihdr->type() != "IHDR" || ihdr->data.size() != 13)
        return std::nullopt;
    const std::uint8_t* fields = ihdr->data.data();
    const std::uint32_t width = bigEndian(fields);
    const std::uint32_t height = bigEndian(fields + 4);
    const std::uint8_t depth = fields[8];
    const std::uint8_t colourType = fields[9];
    if (!pngHeaderFieldsValid(fields) || width > pngHeaderMaxSide || height > pngHeaderMaxSide ||
        static_cast<double>(width) * static_cast<double>(height) > pngHeaderMaxPixels)
        return std::nullopt;

    bool palette = false;
    for (;;) {
        std::optional<Chunk> chunk = readChunk(file);
        if (!chunk)
            return std::nullopt;
        const std::string_view type = chunk->type();
        if (type == "PLTE") {
            const std::size_t entries = chunk->data.size() / 3;
            if (palette || colourType == 0 || colourType == 4 || chunk->data.size() % 3 != 0 || entries < 1 ||
                entries > (std::size_t{1} << std::min<std::uint8_t>(depth, 8)))
                return std::nullopt;
            palette = true;
            continue;
        }
        if (type == "IDAT") {
            if (colourType == 3 && !palette)
                return std::nullopt;
            return PngHeader{static_cast<int>(width), static_cast<int>(height)};
        }
        // Any other critical chunk (IHDR again, IEND before the image data, or one the reader does
        // not know) is an error to the image library's reader.
        if (isLetter(chunk->typeBytes[0]) && chunk->typeBytes[0] <= 'Z')
            return std::nullopt;
    }
}

} // namespace sorvane
