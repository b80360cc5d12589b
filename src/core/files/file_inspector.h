#pragma once

#include "core/base/image_limits.h"
#include "core/files/file_info.h"
#include "core/files/opened_pdfs.h"
#include "core/platform/pdf_document.h"

#include <cstdint>
#include <filesystem>

namespace sorvane {

// Turns one file into a FileInfo (its resolved path, kind and detail) or a failure with the text
// shown to the user. The engines call it again before every job, so a file that changed since it
// was selected is judged afresh. Read only; failures are ConversionFailure or std::system_error.
class FileInspector {
public:
    // The largest input file (256 MiB).
    static constexpr std::uintmax_t maxBytes = 268'435'456;
    // The most pages one PDF may have.
    static constexpr int maxPages = 500;
    // Images may have at most this many pixels per side and in all.
    static constexpr int maxImageSide = sorvane::maxImageSide;
    static constexpr double maxImagePixels = 80'000'000;

    // Checks that apply to every file, then packages, text clippings, PDFs and raster images;
    // anything else goes to inspectContent() with the resolved path.
    static FileInfo inspect(const std::filesystem::path& file);

    // Opens a PDF that is readable, not password-protected and has 1 to maxPages pages, or takes
    // the one handed on by an earlier step of the job for the file as it still is (OpenedPdfs).
    static PdfDocument pdf(const std::filesystem::path& file);
    // The same with the state of the file it was read from, to hand it on with OpenedPdfs::keep.
    static OpenedPdf openedPdf(const std::filesystem::path& file);
};

} // namespace sorvane
