#pragma once

#include "core/files/file_info.h"

#include <filesystem>
#include <string>

namespace sorvane {
class CancellationToken;
}

// Text documents and office files: writing a text in a document format, reading a document's
// text, the text of a PDF with recognition of image-only pages, office conversions with
// LibreOffice and exports with Pages, Numbers and Keynote. Temporary files stay in the workspace.

namespace sorvane::universal {

// Writes the text as a file of the format: txt, md, rtf and html directly, everything else through
// pandoc from Markdown. `plain` says the text is extracted or recognised text, protected so that
// nothing in it turns into Markdown formatting; otherwise it is Markdown made by the engine.
void document(const std::string& text, const std::filesystem::path& output, const std::string& format,
              const std::filesystem::path& workspace, CancellationToken& token, bool plain);

// Converts a document to the target with pandoc, the reader chosen by the input's extension.
void convertDocument(const FileInfo& file, const std::string& target, const std::filesystem::path& output,
                     const std::filesystem::path& workspace, CancellationToken& token);

// The document's text: text files as they are, RTF and RTFD and text clippings by our own readers,
// anything else through pandoc's plain-text writer.
std::string readText(const FileInfo& file, const std::filesystem::path& workspace, CancellationToken& token);

// The text of each page that has text, joined by blank lines; with `ocr`, pages without text are
// rendered to "ocr-<index>.png" and recognised. Throws "No text could be extracted or
// recognized." when nothing is found, and the recogniser's failures.
std::string pdfText(const std::filesystem::path& pdf, const std::filesystem::path& workspace, bool ocr,
                    CancellationToken& token);

// Converts with soffice into a fresh "office-<UUID>" folder, using the job's profile "lo-profile" in
// the workspace, and moves the result to the output. Throws "The office engine could not export
// this file. It may be encrypted or unsupported." when soffice writes nothing.
void office(const std::filesystem::path& input, const std::string& target, const std::filesystem::path& output,
            const std::filesystem::path& workspace, CancellationToken& token);

// Exports a Pages, Numbers or Keynote document by scripting the application; Numbers to anything
// but PDF goes through an Excel export and the office engine.
void appleOffice(const FileInfo& file, const std::string& target, const std::filesystem::path& output,
                 const std::filesystem::path& workspace, CancellationToken& token);

inline constexpr const char* noPdfTextText = "No text could be extracted or recognized.";
inline constexpr const char* officeExportText =
    "The office engine could not export this file. It may be encrypted or unsupported.";

} // namespace sorvane::universal
