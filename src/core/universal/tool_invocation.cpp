#include "core/universal/tool_invocation.h"

#include "core/tools/local_toolchain.h"

namespace sorvane::universal {

std::vector<std::uint8_t> execute(const ToolInvocation& invocation, const std::filesystem::path& workspace,
                                  CancellationToken& token)
{
    return LocalToolchain::run({.tool = invocation.tool,
                                .arguments = invocation.arguments,
                                .workingFolder = workspace,
                                .timeout = invocation.timeout,
                                .environment = invocation.environment,
                                .acceptedExitCodes = invocation.accepted,
                                .writableRoot = invocation.writableRoot,
                                .readableOnly = invocation.readableOnly},
                               token);
}

} // namespace sorvane::universal
