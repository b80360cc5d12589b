#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace sorvane {
class CancellationToken;
}

namespace sorvane::UniversalFormats {

inline constexpr std::size_t maxTextPdfPages = 500;

// Writes a plain text as an A4 PDF (595 x 842 points, text frame inset 42 points) in the default
// sans font at 12 points, black, one frame per page. An empty text gives one blank page. Throws
// ConversionFailure "Could not create the PDF.", "The text requires more than 500 pages." or
// the cancelled failure; on any failure no file is left at the output path.
void textPDF(std::string_view text, const std::filesystem::path& to, CancellationToken& token);

} // namespace sorvane::UniversalFormats
