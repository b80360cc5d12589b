/*
 * Maps a whole file read-only and privately at construction and unmaps it at destruction, so
 * bytes() is a view over the file for the object's lifetime.
 */
#include "core/files/mapped_file.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

namespace {

[[noreturn]] void throwErrno() { throw std::system_error(errno, std::generic_category()); }

} // namespace

MappedFile::MappedFile(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throwErrno();
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category());
    }
    // mmap rejects a zero length, so an empty file keeps the null pointer and zero size, which
    // bytes() turns into an empty view.
    if (status.st_size > 0) {
        void* address = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (address == MAP_FAILED) {
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category());
        }
        data_ = static_cast<const char*>(address);
        size_ = static_cast<std::size_t>(status.st_size);
    }
    // The mapping stays valid after the descriptor is closed.
    ::close(fd);
}

MappedFile::~MappedFile()
{
    // Only a mapped file has anything to unmap; the cast drops const because munmap takes a
    // non-const pointer.
    if (data_ != nullptr)
        ::munmap(const_cast<char*>(data_), size_);
}

} // namespace sorvane
