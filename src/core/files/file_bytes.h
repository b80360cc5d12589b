#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace sorvane {

// Up to the first `count` bytes of a file, read without blocking on special files (a FIFO gives
// what is there). Throws std::system_error with the system's description when the file cannot be
// opened or read.
std::vector<std::uint8_t> readLeadingBytes(const std::filesystem::path& file, std::size_t count);

} // namespace sorvane
