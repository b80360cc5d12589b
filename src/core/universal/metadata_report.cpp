#include "core/universal/tool_operations.h"

#include "core/platform/image.h"
#include "core/platform/pdf_document.h"
#include "core/platform/platform_error.h"
#include "core/tools/local_toolchain.h"
#include "core/universal/result_checks.h"
#include "core/universal/result_placement.h"
#include "core/universal/text_files.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace sorvane::universal {
namespace {

void addPdfFacts(nlohmann::json& report, const std::filesystem::path& file)
{
    auto document = PdfDocument::open(file);
    if (!document)
        return;
    try {
        report["pages"] = document->pageCount();
        auto attributes = document->attributes();
        if (!attributes.empty())
            report["attributes"] = attributes;
    } catch (const PlatformError&) {
        // A document that opens but cannot be read further keeps what was found.
    }
}

// The image's header fields, one "name = value" line each, in name order.
void addImageFacts(nlohmann::json& report, const std::filesystem::path& file)
{
    auto source = ImageSource::open(file);
    if (!source)
        return;
    std::string properties;
    for (const auto& [name, value] : source->headerFields()) {
        if (!properties.empty())
            properties += '\n';
        properties += name + " = " + value;
    }
    report["properties"] = properties;
}

} // namespace

std::filesystem::path metadataReport(const FileInfo& file, const std::filesystem::path& workspace,
                                     CancellationToken& token)
{
    struct stat attributes {};
    if (::stat(file.url.c_str(), &attributes) != 0)
        throw std::system_error(errno, std::generic_category(), file.url.string());

    nlohmann::json report = nlohmann::json::object(); // keys are kept sorted
    report["name"] = file.url.filename().string();
    report["type"] = file.kind;
    report["bytes"] = static_cast<std::int64_t>(attributes.st_size);
    if (file.kind == "pdf")
        addPdfFacts(report, file.url);
    if (file.kind == "image")
        addImageFacts(report, file.url);
    if ((file.kind == "audio" || file.kind == "video") && LocalToolchain::find("ffprobe"))
        report["media"] = probe(file.url, workspace, token);

    std::filesystem::path output = toolOutput(workspace, "metadata", "json");
    // Names and document attributes need not be UTF-8; invalid bytes become U+FFFD in the report.
    writeText(output, report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
    return output;
}

} // namespace sorvane::universal
