/*
 * Finds a program by absolute path in a fixed table of locations, never through PATH. A lookup
 * checks the name and builds the candidate paths, either from the table or from the newest test
 * override, which gives a list of directories or a root prefix. It then expands a single '*' per
 * candidate into matching directory entries, highest version first, and returns the first
 * executable regular file. find and resolve add the ImageMagick 6 fallback for "magick". Overrides
 * live on a process-wide stack guarded by a mutex, and each public call copies the top entry once,
 * so one lookup sees one scope.
 */
#include "core/tools/tool_locations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <system_error>

namespace sorvane {
namespace {

// The fixed search table (ARCHITECTURE.md, "Tool locations"). Every program is looked for in
// genericDirectories; a program with a row below gets that row's candidates instead.
constexpr std::array<std::string_view, 2> genericDirectories = {"/usr/local/bin/", "/usr/bin/"};

// Each row has exactly four candidates, tried in order, in place of the generic directories.
struct SpecialLocations {
    std::string_view program;
    std::array<std::string_view, 4> candidates;
};

constexpr std::array<SpecialLocations, 1> specialLocations = {{
    {"soffice",
     {"/usr/local/bin/soffice", "/usr/bin/soffice", "/usr/lib/libreoffice/program/soffice",
      "/opt/libreoffice*/program/soffice"}},
}};

constexpr std::string_view magickTool = "magick";
constexpr std::string_view im6Convert = "convert";
// The ImageMagick 6 programs that ImageMagick 7 runs as "magick PROGRAM ARGS".
constexpr std::array<std::string_view, 11> im6Programs = {"animate", "compare", "composite", "conjure",
                                                          "convert", "display", "identify",  "import",
                                                          "mogrify", "montage", "stream"};

constexpr std::string_view sandboxName = "bwrap";

// The active test override, if any. Overrides nest; the newest one wins.
struct SearchScope {
    // Identifies the entry the destructor removes, so overrides that end out of order each remove
    // their own entry.
    std::uint64_t id = 0;
    std::vector<std::filesystem::path> directories; // directory mode
    // When root is set, scopedCandidates uses it and ignores directories.
    std::optional<std::filesystem::path> root;      // root mode
};

// The mutex guards scopes and nextScopeId.
std::mutex scopesMutex;
std::vector<SearchScope> scopes;
std::uint64_t nextScopeId = 1;

// Returns a copy, so the lock is held only while copying and the file system search runs without
// it.
std::optional<SearchScope> currentScope()
{
    std::lock_guard lock(scopesMutex);
    if (scopes.empty())
        return std::nullopt;
    return scopes.back();
}

bool isExecutableFile(const std::filesystem::path& path)
{
    // stat follows symbolic links, so a link to an executable file counts. access checks with the
    // real user and group IDs.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return ::access(path.c_str(), X_OK) == 0;
}

bool validProgramName(const std::string& program)
{
    // Rejects names that could reach outside the candidate directory, and names with a NUL, which
    // would cut the C path short.
    return !program.empty() && program != "." && program != ".." && program.find('/') == std::string::npos &&
           program.find('\0') == std::string::npos;
}

// Expands one candidate that may hold a '*' inside a single component, highest version first.
std::vector<std::filesystem::path> expand(const std::string& candidate)
{
    const auto star = candidate.find('*');
    if (star == std::string::npos)
        return {candidate};
    const auto componentStart = candidate.rfind('/', star);
    const auto componentEnd = candidate.find('/', star);
    const std::string parent = candidate.substr(0, componentStart + 1);
    const std::string prefix = candidate.substr(componentStart + 1, star - componentStart - 1);
    const std::string suffix =
        candidate.substr(star + 1, componentEnd == std::string::npos ? std::string::npos : componentEnd - star - 1);
    const std::string rest = componentEnd == std::string::npos ? std::string() : candidate.substr(componentEnd);

    std::vector<std::string> names;
    std::error_code error;
    // An error, such as a missing parent, ends the listing quietly with what was found. The size
    // test keeps prefix and suffix from overlapping in one short name.
    for (std::filesystem::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), ToolLocations::versionGreater);
    std::vector<std::filesystem::path> paths;
    for (const auto& name : names)
        paths.emplace_back(parent + name + rest);
    return paths;
}

// The first candidate in table order that holds an executable wins; within a wildcard, the highest
// version wins.
std::optional<std::filesystem::path> firstExecutable(const std::vector<std::string>& candidates)
{
    for (const auto& candidate : candidates) {
        for (const auto& path : expand(candidate)) {
            if (isExecutableFile(path))
                return path;
        }
    }
    return std::nullopt;
}

std::vector<std::string> fixedCandidates(const std::string& program)
{
    for (const auto& row : specialLocations) {
        if (row.program == program)
            return {row.candidates.begin(), row.candidates.end()};
    }
    std::vector<std::string> result;
    for (const auto directory : genericDirectories)
        result.push_back(std::string(directory) + program);
    return result;
}

std::vector<std::string> rooted(const std::filesystem::path& root, std::vector<std::string> candidates)
{
    std::string prefix = root.string();
    // With root "/tmp/r/" and "/usr/bin/convert", the result is "/tmp/r/usr/bin/convert". A root
    // of "/" stays "/", which gives "//usr/bin/convert".
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    for (auto& candidate : candidates)
        candidate = prefix + candidate;
    return candidates;
}

std::vector<std::string> scopedCandidates(const std::string& program, const std::optional<SearchScope>& scope)
{
    if (!scope)
        return fixedCandidates(program);
    if (scope->root)
        return rooted(*scope->root, fixedCandidates(program));
    // Directory mode tries only directory/program, so special rows such as soffice's are not used
    // there.
    std::vector<std::string> result;
    for (const auto& directory : scope->directories)
        result.push_back((directory / program).string());
    return result;
}

std::optional<std::filesystem::path> locateIn(const std::string& program, const std::optional<SearchScope>& scope)
{
    if (!validProgramName(program))
        return std::nullopt;
    return firstExecutable(scopedCandidates(program, scope));
}

} // namespace

std::vector<std::string> ToolLocations::candidates(const std::string& program)
{
    return scopedCandidates(program, currentScope());
}

std::optional<std::filesystem::path> ToolLocations::locate(const std::string& program)
{
    return locateIn(program, currentScope());
}

std::optional<std::filesystem::path> ToolLocations::find(const std::string& tool)
{
    const auto scope = currentScope();
    if (auto path = locateIn(tool, scope))
        return path;
    // Only "convert" is tried as the fallback here. resolve also maps the other IM6 programs.
    if (tool == magickTool)
        return locateIn(std::string(im6Convert), scope);
    return std::nullopt;
}

std::optional<ToolLocations::Invocation> ToolLocations::resolve(const std::string& tool,
                                                                const std::vector<std::string>& arguments)
{
    const auto scope = currentScope();
    if (auto path = locateIn(tool, scope))
        return Invocation{*path, arguments};
    if (tool != magickTool)
        return std::nullopt;
    // ImageMagick 6: the first argument may name the program that ImageMagick 7 would run.
    if (!arguments.empty() &&
        std::find(im6Programs.begin(), im6Programs.end(), arguments.front()) != im6Programs.end()) {
        if (auto path = locateIn(arguments.front(), scope))
            return Invocation{*path, {arguments.begin() + 1, arguments.end()}};
        return std::nullopt;
    }
    // Any other first argument: "magick in.png out.jpg" runs convert with the arguments unchanged.
    if (auto path = locateIn(std::string(im6Convert), scope))
        return Invocation{*path, arguments};
    return std::nullopt;
}

std::optional<std::filesystem::path> ToolLocations::sandboxProgram()
{
    auto scope = currentScope();
    if (scope && !scope->root)
        scope.reset(); // a directory override is about tools; the sandbox stays where it is
    return locateIn(std::string(sandboxName), scope);
}

// std::sort needs a strict ordering. Runs of digits are compared by value after leading zeros are
// stripped: the longer run is greater, and runs of equal length compare as text. For
// "libreoffice24.2" against "libreoffice7.6", the runs "24" and "7" are reached, and since 2
// digits beat 1, the result is true.
bool ToolLocations::versionGreater(std::string_view a, std::string_view b)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t iEnd = i;
            std::size_t jEnd = j;
            while (iEnd < a.size() && isDigit(a[iEnd]))
                ++iEnd;
            while (jEnd < b.size() && isDigit(b[jEnd]))
                ++jEnd;
            auto left = a.substr(i, iEnd - i);
            auto right = b.substr(j, jEnd - j);
            while (left.size() > 1 && left.front() == '0')
                left.remove_prefix(1);
            while (right.size() > 1 && right.front() == '0')
                right.remove_prefix(1);
            if (left.size() != right.size())
                return left.size() > right.size();
            if (left != right)
                return left > right;
            i = iEnd;
            j = jEnd;
            continue;
        }
        // Outside digit runs, characters compare by their char value.
        if (a[i] != b[j])
            return a[i] > b[j];
        ++i;
        ++j;
    }
    // When one name runs out, the one with more left is greater, so "7.6.1" sorts before "7.6".
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) > (b.size() - j);
    return a > b; // equal by value ("7" and "07"): any fixed order
}

ToolSearchOverride::ToolSearchOverride(std::vector<std::filesystem::path> directories)
{
    install(std::move(directories), std::nullopt);
}

ToolSearchOverride::ToolSearchOverride(RootTag, std::filesystem::path root)
{
    install({}, std::move(root));
}

ToolSearchOverride ToolSearchOverride::belowRoot(std::filesystem::path root)
{
    return ToolSearchOverride(RootTag{}, std::move(root));
}

void ToolSearchOverride::install(std::vector<std::filesystem::path> directories,
                                 std::optional<std::filesystem::path> root)
{
    std::lock_guard lock(scopesMutex);
    // A 64-bit counter, so ids are not reused within a run.
    const auto id = nextScopeId++;
    scopes.push_back(SearchScope{id, std::move(directories), std::move(root)});
    id_ = id;
}

ToolSearchOverride::~ToolSearchOverride()
{
    std::lock_guard lock(scopesMutex);
    // Removing by id instead of the last entry keeps the stack right when overrides end out of
    // order; the newest remaining one then wins.
    std::erase_if(scopes, [this](const SearchScope& scope) { return scope.id == id_; });
}

} // namespace sorvane
