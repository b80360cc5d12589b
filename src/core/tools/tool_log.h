#pragma once

#include "core/tools/file_descriptor.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// The file one tool run writes its standard output and error to, inside its working folder. It
// may grow to `limit` bytes; the runner polls it and stops the tool when it grows past.
class ToolLog {
public:
    // Creates the file empty with permissions 0600; an existing file is never reused. Throws
    // std::system_error.
    static ToolLog create(const std::filesystem::path& path);

    int descriptor() const { return fd_.get(); }
    bool overLimit(std::uint64_t limit) const;
    // Cuts the file back to `limit` bytes, once the tool has ended and nothing writes at its old
    // offset any more.
    void trimTo(std::uint64_t limit) const;
    // Flushes the file and reads it whole. Throws std::system_error.
    std::vector<std::uint8_t> read() const;
    // What the file holds from `offset` on, at most `limit` bytes, while the tool may still be
    // writing; empty when there is nothing new or it cannot be read.
    std::string readFrom(std::uint64_t offset, std::size_t limit) const;

private:
    explicit ToolLog(FileDescriptor fd) : fd_(std::move(fd)) {}
    std::optional<std::uint64_t> size() const;

    FileDescriptor fd_;
};

} // namespace sorvane
