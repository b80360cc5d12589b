/*
 * Reads a file in chunks at explicit offsets over one descriptor, which is opened at construction
 * and closed at destruction, with the size fixed at open. read() and containsAny() both stop at
 * that size and treat a file that ends early as shortened (EIO). throwIfShortened() lets a caller
 * make the same check after a scan.
 */
#include "core/files/file_reader.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

namespace {

[[noreturn]] void throwError(int error)
{
    throw std::system_error(error, std::generic_category());
}

bool containsOne(std::string_view data, std::initializer_list<std::string_view> needles)
{
    return std::any_of(needles.begin(), needles.end(),
                       [&](std::string_view needle) { return data.find(needle) != std::string_view::npos; });
}

} // namespace

FileReader::FileReader(const std::filesystem::path& file)
{
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        throwError(errno);
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        const int error = errno;
        ::close(fd_);
        throwError(error);
    }
    // A negative size from fstat counts as zero, so read() then returns nothing for any offset.
    size_ = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

FileReader::~FileReader()
{
    ::close(fd_);
}

std::string FileReader::read(std::uint64_t offset, std::size_t length) const
{
    if (offset >= size_)
        return {};
    // Clamps the request to the bytes that remain: with a size of 10, read(8, 5) asks for 2.
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset));
    std::string bytes(wanted, '\0');
    std::size_t filled = 0;
    while (filled < wanted) {
        // pread leaves the descriptor's position alone, so reads at different offsets do not
        // depend on each other or on their order.
        const ssize_t n = ::pread(fd_, bytes.data() + filled, wanted - filled, static_cast<off_t>(offset + filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throwError(errno);
        // The file ended before the size it had when it was opened: it was shortened meanwhile.
        if (n == 0)
            throwError(EIO);
        filled += static_cast<std::size_t>(n);
    }
    return bytes;
}

void FileReader::throwIfShortened() const
{
    struct stat status {};
    if (::fstat(fd_, &status) != 0)
        throwError(errno);
    if (static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0)) < size_)
        throwError(EIO);
}

bool FileReader::containsAny(std::initializer_list<std::string_view> needles, std::string_view known) const
{
    if (containsOne(known, needles))
        return true;
    // The overlap is one less than the longest needle: with needles of 4 and 7 bytes, 6 bytes are
    // carried, which is enough for any needle that starts in the previous chunk.
    std::size_t overlap = 0;
    for (std::string_view needle : needles)
        overlap = std::max(overlap, needle.empty() ? 0 : needle.size() - 1);
    // Carry the last bytes of what was searched, so that a needle across the boundary is found.
    std::string tail(known.substr(known.size() - std::min(overlap, known.size())));
    // Starts right after `known`, which is taken as the file's first bytes, so the caller's head
    // is not read again.
    for (std::uint64_t offset = known.size(); offset < size_; offset += chunkSize) {
        std::string chunk = tail + read(offset, chunkSize);
        if (containsOne(chunk, needles))
            return true;
        tail = chunk.substr(chunk.size() - std::min(overlap, chunk.size()));
    }
    return false;
}

} // namespace sorvane
