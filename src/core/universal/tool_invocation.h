#pragma once

#include "core/tools/tool_request.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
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
    // The user's files the tool works on. It sees nothing else but the system folders and the
    // workspace (see ToolRequest::readableOnly).
    std::vector<std::filesystem::path> readableOnly;
    // Follows what the tool writes while it runs (see ToolRequest::outputWatcher).
    std::function<void(std::string_view)> outputWatcher;
};

// Runs the invocation confined by the tool runner with the workspace as its working folder and
// returns what the tool printed. Throws the tool runner's failures.
std::vector<std::uint8_t> execute(const ToolInvocation& invocation, const std::filesystem::path& workspace,
                                  CancellationToken& token);

// The names a tool is given for files, so that no tool reads a path as anything but a name.
// Tools give some characters of a path a meaning of their own: ImageMagick a trailing "[...]",
// "?", "*", "%d" and a "format:" prefix; ffmpeg a "protocol:" prefix and "%d"; 7-Zip and unzip
// wildcards; every tool a leading "-"; and the office engine cannot open a name that is not UTF-8.
// So a tool never sees a name the user chose: a file of the workspace is named relative to the
// working folder, where every name is the engine's own, and any other file (the user's) is named
// by a symbolic link of the engine's in the working folder, whose name keeps the letters, digits
// and extension of the original (see linkName). The files behind the links make up the tool's read view.
class ToolPaths {
public:
    explicit ToolPaths(const std::filesystem::path& workingFolder);

    // The name to give the tool for `path`, relative to the working folder. A link is made once
    // per path.
    std::filesystem::path operator()(const std::filesystem::path& path);

    // The files named by links: what the tool must be able to read.
    const std::vector<std::filesystem::path>& linked() const { return linked_; }

    const std::filesystem::path& workingFolder() const { return workingFolder_; }

private:
    std::filesystem::path workingFolder_;
    std::vector<std::filesystem::path> linked_;
    std::vector<std::filesystem::path> links_;
};

// Runs the invocation in the names' working folder with the linked files in its read view.
std::vector<std::uint8_t> execute(ToolInvocation invocation, const ToolPaths& names, CancellationToken& token);

// The tool runner's request for that run.
ToolRequest toolRequest(ToolInvocation invocation, const ToolPaths& names);

// The name of a link to `original`: its letters (of any script), digits, spaces and ". _ + - , ( )"
// kept, every other character, every byte that is not UTF-8 and a leading "." or "-" written as
// "_"; "file" when nothing is left.
std::string linkName(const std::filesystem::path& original);

} // namespace sorvane::universal
