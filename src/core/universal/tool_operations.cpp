/*
 * Compresses a PDF with qpdf into the workspace, giving qpdf engine-controlled names for both
 * input and output.
 */
#include "core/universal/tool_operations.h"

#include "core/base/conversion_failure.h"
#include "core/universal/result_placement.h"
#include "core/universal/tool_invocation.h"

namespace sorvane::universal {

std::filesystem::path compressPdf(const std::filesystem::path& pdf, const std::filesystem::path& workspace,
                                  CancellationToken& token)
{
    // "compress" maps to "compressed", giving "result-compressed.pdf", which finalName turns into
    // "<input stem>-compressed.pdf".
    std::filesystem::path output = toolOutput(workspace, "compress", "pdf");
    ToolPaths names(workspace);
    // The output lies in the workspace, so names(output) is its relative name and needs no link.
    ToolInvocation qpdf("qpdf",
                        {"--object-streams=generate", "--recompress-flate", "--compression-level=9",
                         names(pdf).string(), names(output).string()},
                        120);
    qpdf.accepted = {0, 3}; // 3: written with warnings
    execute(qpdf, names, token);
    return output;
}

} // namespace sorvane::universal
