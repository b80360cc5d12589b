/*
 * Reads up to `count` of a file's first bytes with plain POSIX calls. It repeats short reads until
 * the count is reached or the file ends, then trims the buffer to what arrived.
 */
#include "core/files/file_bytes.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace sorvane {

std::vector<std::uint8_t> readLeadingBytes(const std::filesystem::path& file, std::size_t count)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category());
    std::vector<std::uint8_t> bytes(count);
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t n = ::read(fd, bytes.data() + filled, count - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category());
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Shrinks the buffer to the bytes actually read: asking a 3-byte file for 512 bytes returns 3.
    bytes.resize(filled);
    return bytes;
}

} // namespace sorvane
