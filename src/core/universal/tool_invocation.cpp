/*
 * Turns a ToolInvocation into the tool runner's request and gives tools only names the engine
 * controls. ToolPaths names a path relative to the working folder when every component is plain,
 * else by a symbolic link in a fresh "link-<uuid>" folder. It records each target so a repeated
 * path reuses its link and toolRequest can add every target to the read view. All files must
 * therefore be named before toolRequest copies linked().
 */
#include "core/universal/tool_invocation.h"

#include "core/platform/unicode_text.h"
#include "core/platform/uuid.h"
#include "core/tools/local_toolchain.h"

#include <algorithm>
#include <system_error>

namespace sorvane::universal {

namespace {

namespace fs = std::filesystem;

bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '+' || c == '-';
}

// Whether every component of a relative path is a name no tool reads as anything else.
bool isOwnName(const fs::path& relative)
{
    if (relative.empty())
        return false;
    for (const fs::path& component : relative) {
        const std::string name = component.string();
        // ".." means the path leaves the working folder, and a leading "-" would read as an
        // option; either way it must be linked instead.
        if (name == "..")
            return false;
        if (name.empty() || name.front() == '-' || !std::all_of(name.begin(), name.end(), isNameCharacter))
            return false;
    }
    return true;
}

fs::path normalFolder(const fs::path& folder)
{
    fs::path normal = fs::absolute(folder).lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
}

ToolRequest requestIn(const ToolInvocation& invocation, const std::filesystem::path& workspace)
{
    // This overload adds no linked files, so the run sees only the invocation's own readableOnly.
    return {.tool = invocation.tool,
            .arguments = invocation.arguments,
            .workingFolder = workspace,
            .timeout = invocation.timeout,
            .environment = invocation.environment,
            .acceptedExitCodes = invocation.accepted,
            .writableRoot = invocation.writableRoot,
            .readableOnly = invocation.readableOnly,
            .outputWatcher = invocation.outputWatcher};
}

} // namespace

std::vector<std::uint8_t> execute(const ToolInvocation& invocation, const std::filesystem::path& workspace,
                                  CancellationToken& token)
{
    return LocalToolchain::run(requestIn(invocation, workspace), token);
}

std::string linkName(const std::filesystem::path& original)
{
    // Letters of any script stay, so that what a tool derives from the name (the office engine's
    // result, an HTML page's title) still reads like it; ASCII punctuation that tools give a
    // meaning to, control characters and bytes that are not UTF-8 do not.
    const std::string bytes = original.filename().string();
    std::string name;
    for (std::size_t position = 0; position < bytes.size();) {
        const std::size_t start = position;
        const char32_t character = nextUtf8CodePoint(bytes, position);
        const bool malformed = character == replacementCharacter && position - start == 1;
        // Code points from U+00A0 up keep all their bytes; C1 controls (0x80–0x9F) and malformed
        // bytes become '_', so "a:b?.png" becomes "a_b_.png" while "Café (1).pdf" stays.
        if (character >= 0xA0 && !malformed)
            name.append(bytes, start, position - start);
        else if (character < 0x80 && (isNameCharacter(bytes[start]) || bytes[start] == ' ' || bytes[start] == ',' ||
                                      bytes[start] == '(' || bytes[start] == ')'))
            name += bytes[start];
        else
            name += '_';
    }
    // Only the first character is rewritten: ".profile" becomes "_profile".
    if (!name.empty() && (name.front() == '.' || name.front() == '-'))
        name.front() = '_';
    // Every input byte adds at least one character, so "file" is used only for an empty filename.
    return name.empty() ? "file" : name;
}

ToolPaths::ToolPaths(const std::filesystem::path& workingFolder) : workingFolder_(normalFolder(workingFolder)) {}

std::filesystem::path ToolPaths::operator()(const std::filesystem::path& path)
{
    // Both sides are absolute and normal, so a workspace file yields "sub/a.png" and an outside
    // file a "../" path, which isOwnName rejects.
    const fs::path absolute = fs::absolute(path).lexically_normal();
    if (const fs::path relative = absolute.lexically_relative(workingFolder_); isOwnName(relative))
        return relative;
    // linked_ and links_ run in parallel, the same index holding a target and its link.
    if (const auto known = std::find(linked_.begin(), linked_.end(), absolute); known != linked_.end())
        return links_[static_cast<std::size_t>(known - linked_.begin())];
    // Each link in a folder of its own, so that links to files of the same name never meet.
    const fs::path folder = "link-" + Uuid::random().text();
    // An existing folder is raised as file_exists rather than reused, since it may already hold
    // another link.
    if (!fs::create_directory(workingFolder_ / folder))
        throw std::system_error(std::make_error_code(std::errc::file_exists), (workingFolder_ / folder).string());
    const fs::path link = folder / linkName(absolute);
    // If the link cannot be made the call throws before anything is recorded in linked_.
    fs::create_symlink(absolute, workingFolder_ / link);
    linked_.push_back(absolute);
    links_.push_back(link);
    return link;
}

std::vector<std::uint8_t> execute(ToolInvocation invocation, const ToolPaths& names, CancellationToken& token)
{
    return LocalToolchain::run(toolRequest(std::move(invocation), names), token);
}

ToolRequest toolRequest(ToolInvocation invocation, const ToolPaths& names)
{
    // Linked targets are appended, so files the caller already listed stay readable alongside
    // them.
    invocation.readableOnly.insert(invocation.readableOnly.end(), names.linked().begin(), names.linked().end());
    return requestIn(invocation, names.workingFolder());
}

} // namespace sorvane::universal
