#pragma once

#include "channel/value.h"
#include "core/files/file_info.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane {
class CancellationToken;
class TextRecognizer;
} // namespace sorvane

// The per-file tools of the universal engine (the metadata report, PDF compression, the media and
// image tools), the shared ImageMagick conversion, text recognition of an image and the combined
// PDF of several images. Every file they write lies in the workspace they are given.

namespace sorvane::universal {

// Runs one tool on one file as its capability row for the file's kind does. A name that no row
// offers for the file fails: for an image with the image tools' "This image tool is unavailable.",
// else with "Use the page editor or a supported tool for this selection.".
std::vector<std::filesystem::path> tool(const FileInfo& file, const std::string& toolID,
                                        const std::filesystem::path& workspace, const channel::Map& options,
                                        CancellationToken& token);

// Converts the first frame of an image file to the output's format with ImageMagick, upright, with
// the extra processing steps and the quality option.
void image(const std::filesystem::path& input, const std::filesystem::path& output,
           const std::vector<std::string>& arguments, const channel::Map& options,
           const std::filesystem::path& workspace, CancellationToken& token);

// The image as an upright PNG "normalized-<UUID>.png" in the workspace (`image` without extra steps
// or options).
std::filesystem::path normalizedImage(const std::filesystem::path& input, const std::filesystem::path& workspace,
                                      CancellationToken& token);

// The text lines recognised in an image file, joined with line feeds. Throws "No text was
// recognized. Try a clearer image." when there is none; the recogniser's failures pass through.
std::string recognize(const std::filesystem::path& imagePath, CancellationToken& token);
// The same with a recogniser the caller keeps for several images.
std::string recognize(TextRecognizer& recognizer, const std::filesystem::path& imagePath, CancellationToken& token);

// The images, in order, as the pages of one PDF written to `output`. A JPEG is embedded as it is
// and a PNG without decoding where the PDF library can carry its data; any other image is
// first made an upright PNG. Each page is its image's size at the image's resolution (72 dpi
// when it gives none). Throws the combined pixel budget's message, "Could not create a PDF page
// from this image." and the failures of `image`.
void imagesPdf(const std::vector<std::filesystem::path>& images, const std::filesystem::path& output,
               const std::filesystem::path& workspace, CancellationToken& token);

// create_pdf: the images as one PDF, "result.pdf" in the workspace.
std::vector<std::filesystem::path> createPdf(const std::vector<FileInfo>& files, const std::filesystem::path& workspace,
                                             CancellationToken& token);

// The tools one by one, as their capability rows run them.
std::filesystem::path metadataReport(const FileInfo& file, const std::filesystem::path& workspace,
                                     CancellationToken& token);
std::filesystem::path compressPdf(const std::filesystem::path& pdf, const std::filesystem::path& workspace,
                                  CancellationToken& token);
std::filesystem::path imageTool(const FileInfo& file, const std::string& toolID, const std::filesystem::path& workspace,
                                const channel::Map& options, CancellationToken& token);

inline constexpr const char* unsupportedToolText = "Use the page editor or a supported tool for this selection.";
inline constexpr const char* noTextRecognizedText = "No text was recognized. Try a clearer image.";

} // namespace sorvane::universal
