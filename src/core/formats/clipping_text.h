#pragma once

#include <filesystem>
#include <string>

namespace sorvane {

// The largest text clipping file that is read (16 MiB).
inline constexpr std::uintmax_t clippingMaxBytes = 16'777'216;

// The text of a text clipping: a property list whose "UTI-Data" dictionary holds the text under
// one or more type identifiers, tried in a fixed order (UTF-8, UTF-16, Mac OS Roman, RTF).
// Throws ConversionFailure with the user-facing text, or std::system_error.
std::string clippingText(const std::filesystem::path& file);

} // namespace sorvane
