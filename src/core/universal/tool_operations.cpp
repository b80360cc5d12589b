#include "core/universal/tool_operations.h"

#include "core/base/conversion_failure.h"
#include "core/universal/media_operations.h"
#include "core/universal/result_placement.h"
#include "core/universal/tool_invocation.h"

namespace sorvane::universal {

std::vector<std::filesystem::path> tool(const FileInfo& file, const std::string& toolID,
                                        const std::filesystem::path& workspace, const channel::Map& options,
                                        CancellationToken& token)
{
    if (toolID == "metadata")
        return {metadataReport(file, workspace, token)};
    if (file.kind == "pdf" && toolID == "compress")
        return {compressPdf(file.url, workspace, token)};
    if (file.kind == "video" || file.kind == "audio")
        return mediaTool(file, toolID, workspace, options, token);
    if (file.kind == "image")
        return {imageTool(file, toolID, workspace, options, token)};
    throw ConversionFailure::message(unsupportedToolText);
}

std::filesystem::path compressPdf(const std::filesystem::path& pdf, const std::filesystem::path& workspace,
                                  CancellationToken& token)
{
    std::filesystem::path output = toolOutput(workspace, "compress", "pdf");
    ToolPaths names(workspace);
    ToolInvocation qpdf("qpdf",
                        {"--object-streams=generate", "--recompress-flate", "--compression-level=9",
                         names(pdf).string(), names(output).string()},
                        120);
    qpdf.accepted = {0, 3}; // 3: written with warnings
    execute(qpdf, names, token);
    return output;
}

} // namespace sorvane::universal
