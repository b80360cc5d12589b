#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace sorvane {

// A whole file mapped read-only into memory; an empty file maps to an empty view. Failures of the
// operating system are thrown as std::system_error.
class MappedFile {
public:
    explicit MappedFile(const std::filesystem::path& file);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return {data_, size_}; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace sorvane
