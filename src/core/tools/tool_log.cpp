/*
 * Keeps the descriptor of one tool run's log file and answers every question about it through that
 * descriptor, never through the path. create makes the file new and private. While the tool runs,
 * the runner hands descriptor() to it and polls overLimit and readFrom. After the tool ends,
 * trimTo and read take over. pread never moves the file offset, so these reads leave the position
 * where the tool writes untouched.
 */
#include "core/tools/tool_log.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

namespace {

// Wraps an errno value with a context text (the path, or "log file") so that every failure here
// surfaces as std::system_error.
[[noreturn]] void throwSystemError(int error, const std::string& context)
{
    throw std::system_error(error, std::generic_category(), context);
}

} // namespace

ToolLog ToolLog::create(const std::filesystem::path& path)
{
    // O_EXCL with O_CREAT fails when anything already exists at the path, and O_NOFOLLOW refuses a
    // final symbolic link, so the log is always a fresh file; O_CLOEXEC keeps this descriptor from
    // being inherited across exec.
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0)
        throwSystemError(errno, path.string());
    // The mode passed to open is reduced by the process umask; fchmod sets exactly 0600
    // afterwards.
    if (::fchmod(fd.get(), 0600) != 0)
        throwSystemError(errno, path.string());
    return ToolLog(std::move(fd));
}

// When fstat fails the result is nullopt, which overLimit reads as not over the limit.
std::optional<std::uint64_t> ToolLog::size() const
{
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

bool ToolLog::overLimit(std::uint64_t limit) const
{
    const auto bytes = size();
    // Strictly greater: with limit 1000, a file of exactly 1000 bytes is still within the cap, and
    // 1001 bytes is over it.
    return bytes && *bytes > limit;
}

void ToolLog::trimTo(std::uint64_t limit) const
{
    if (::ftruncate(fd_.get(), static_cast<off_t>(limit)) != 0) {
        // ignored: the run fails with the cap's message either way
    }
}

std::vector<std::uint8_t> ToolLog::read() const
{
    if (::fsync(fd_.get()) != 0)
        throwSystemError(errno, "log file");
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0)
        throwSystemError(errno, "log file");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // pread may return fewer bytes than asked, so the loop resumes at done and retries on EINTR.
    // It stops at end of file if the file is shorter than fstat reported, and resize then drops
    // the unread tail.
    while (done < bytes.size()) {
        const ssize_t count = ::pread(fd_.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError(errno, "log file");
        }
        if (count == 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    bytes.resize(done);
    return bytes;
}

std::string ToolLog::readFrom(std::uint64_t offset, std::size_t limit) const
{
    // One pread, repeated only on EINTR. Any other error and end of file both give an empty
    // string. Example: offset 100, limit 4096 and a 150-byte file give 50 bytes.
    std::string text(limit, '\0');
    ssize_t count = 0;
    do {
        count = ::pread(fd_.get(), text.data(), text.size(), static_cast<off_t>(offset));
    } while (count < 0 && errno == EINTR);
    text.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return text;
}

} // namespace sorvane
