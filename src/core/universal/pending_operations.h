#pragma once

// Temporary: the operations of the media, tools and documents work that the router calls, declared
// here until their own headers (media_operations.h, tool_operations.h, document_operations.h)
// replace these declarations. pending_operations.cpp defines them throwing, and the catalog keeps
// every capability that needs one of them unavailable (core/files/pending_capabilities.cpp), so
// none is offered that would fail only once picked.

#include "channel/value.h"
#include "core/files/file_info.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {
class CancellationToken;
}

namespace sorvane::universal {

void media(const FileInfo& file, const std::string& target, const std::optional<std::string>& tool,
           const std::filesystem::path& output, const channel::Map& options, const std::filesystem::path& workspace,
           CancellationToken& token);
std::vector<std::filesystem::path> combined(const std::vector<FileInfo>& files, const std::string& toolID,
                                            const std::filesystem::path& workspace, const channel::Map& options,
                                            CancellationToken& token);

std::vector<std::filesystem::path> tool(const FileInfo& file, const std::string& toolID,
                                        const std::filesystem::path& workspace, const channel::Map& options,
                                        CancellationToken& token);
void image(const std::filesystem::path& input, const std::filesystem::path& output,
           const std::vector<std::string>& arguments, const channel::Map& options,
           const std::filesystem::path& workspace, CancellationToken& token);
std::string recognize(const std::filesystem::path& image, CancellationToken& token);

void document(const std::string& text, const std::filesystem::path& output, const std::string& format,
              const std::filesystem::path& workspace, CancellationToken& token, bool plain);
void convertDocument(const FileInfo& file, const std::string& target, const std::filesystem::path& output,
                     const std::filesystem::path& workspace, CancellationToken& token);
std::string readText(const FileInfo& file, const std::filesystem::path& workspace, CancellationToken& token);
std::string pdfText(const std::filesystem::path& pdf, const std::filesystem::path& workspace, bool ocr,
                    CancellationToken& token);
void office(const std::filesystem::path& input, const std::string& target, const std::filesystem::path& output,
            const std::filesystem::path& workspace, CancellationToken& token);
void appleOffice(const FileInfo& file, const std::string& target, const std::filesystem::path& output,
                 const std::filesystem::path& workspace, CancellationToken& token);

} // namespace sorvane::universal
