#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sorvane {
class CancellationToken;
}

namespace sorvane::universal {

// One external command of the universal engine, declared as data: the tool, its arguments in
// order, its time-out, the variables added to its environment, the exit codes that count as
// success, the folder it may write below (the working folder when absent) and, for tools that must
// not see the user's other files, what it may read. The builders that
// make these are pure, so tests can read the exact argument lists.
struct ToolInvocation {
    ToolInvocation(std::string tool_, std::vector<std::string> arguments_, double timeout_)
        : tool(std::move(tool_)), arguments(std::move(arguments_)), timeout(timeout_)
    {
    }

    std::string tool;
    std::vector<std::string> arguments;
    double timeout = 120;
    std::map<std::string, std::string> environment;
    std::set<int> accepted{0};
    std::optional<std::filesystem::path> writableRoot;
    // When given, the tool sees only the system folders, these paths and the workspace.
    std::optional<std::vector<std::filesystem::path>> readableOnly;
};

// Runs the invocation confined by the tool runner with the workspace as its working folder and
// returns what the tool printed. Throws the tool runner's failures.
std::vector<std::uint8_t> execute(const ToolInvocation& invocation, const std::filesystem::path& workspace,
                                  CancellationToken& token);

} // namespace sorvane::universal
