#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace sorvane {

// A file read in bounded chunks at explicit offsets, never mapped: another program may shorten
// the file meanwhile, and a mapping would then kill the whole process on the next access. The
// size is taken once when the file is opened; a file that turns out shorter than that while it
// is read fails with the system's read error (EIO). Failures of the operating system are thrown
// as std::system_error.
class FileReader {
public:
    // Bytes read at a time when the whole file is scanned.
    static constexpr std::size_t chunkSize = 1 << 20;

    explicit FileReader(const std::filesystem::path& file);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // The size when the file was opened.
    std::uint64_t size() const { return size_; }

    // The bytes from `offset` up to `length` of them, stopping at size().
    std::string read(std::uint64_t offset, std::size_t length) const;

    // Whether any of the needles occurs anywhere in the file, reading one chunk at a time (with an
    // overlap, so that a needle across two chunks is found). `known` holds the file's first bytes
    // when the caller has read them already; the scan goes on after them.
    bool containsAny(std::initializer_list<std::string_view> needles, std::string_view known = {}) const;

    // Throws the read error (EIO) when the file is now shorter than when it was opened.
    void throwIfShortened() const;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

} // namespace sorvane
