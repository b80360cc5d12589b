#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::universal {

// Whole-file reads and writes of the universal engine. Failures are the system's
// (std::system_error); text that is not valid UTF-8 fails with EILSEQ's description.
std::vector<std::uint8_t> readBytes(const std::filesystem::path& file);
std::string readUtf8(const std::filesystem::path& file);
// Writes (replacing) the file with the bytes.
void writeText(const std::filesystem::path& file, std::string_view text);

// The lower-cased extension of a path, without its point ("" when it has none).
std::string lowerExtension(const std::filesystem::path& path);

} // namespace sorvane::universal
