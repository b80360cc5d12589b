#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// Where LocalToolchain looks for a program: the fixed locations of ARCHITECTURE.md ("Tool
// locations"), never the user's PATH. A ToolSearchOverride redirects the search for tests.
class ToolLocations {
public:
    // What a tool name resolves to: the program to start and the arguments to give it.
    struct Invocation {
        std::filesystem::path program;
        std::vector<std::string> arguments;
    };

    // The candidate paths of a program, in search order, as the fixed table declares them; a
    // candidate may hold one '*' inside a single path component (/opt/libreoffice*/...).
    static std::vector<std::string> candidates(const std::string& program);

    // The first existing regular file among the program's candidates that the current user may
    // execute. Names with a '/' or that are "." or ".." are never found.
    static std::optional<std::filesystem::path> locate(const std::string& program);

    // The executable that stands for a tool name: locate(tool), except that "magick" falls back to
    // ImageMagick 6's "convert" when no ImageMagick 7 is installed.
    static std::optional<std::filesystem::path> find(const std::string& tool);

    // The program and arguments that run a tool. With ImageMagick 6 standing in for "magick",
    // "magick identify ARGS" runs "identify ARGS" (likewise montage and the other IM6 programs),
    // and any other "magick ARGS" runs "convert ARGS".
    static std::optional<Invocation> resolve(const std::string& tool, const std::vector<std::string>& arguments);

    // The sandbox program (bwrap). Under a directory override it is still looked for in the fixed
    // locations; under a root override, below the root.
    static std::optional<std::filesystem::path> sandboxProgram();

    // Sorts directory names so that the highest version comes first ("libreoffice24.2" before
    // "libreoffice7.6"): runs of digits compare by value.
    static bool versionGreater(std::string_view a, std::string_view b);
};

// Test-only: while an instance lives, every tool search of the process looks in the given places
// instead of the fixed locations, so that "tool missing" cases are real. Overrides nest; the
// destructor restores the previous search. Not meant for production code.
class ToolSearchOverride {
public:
    // find(N) tries directory/N in each directory in order ("magick" also falls back to
    // directory/convert, directory/identify, ...). bwrap is still found in its fixed locations.
    explicit ToolSearchOverride(std::vector<std::filesystem::path> directories);
    // Every fixed location, bwrap's included, is looked for below root: root/usr/local/bin/N,
    // root/usr/bin/N, root/usr/lib/libreoffice/program/soffice, root/opt/libreoffice*/...
    static ToolSearchOverride belowRoot(std::filesystem::path root);
    ~ToolSearchOverride();

    ToolSearchOverride(const ToolSearchOverride&) = delete;
    ToolSearchOverride& operator=(const ToolSearchOverride&) = delete;

private:
    struct RootTag {};
    ToolSearchOverride(RootTag, std::filesystem::path root);
    void install(std::vector<std::filesystem::path> directories, std::optional<std::filesystem::path> root);

    std::uint64_t id_ = 0;
};

} // namespace sorvane
