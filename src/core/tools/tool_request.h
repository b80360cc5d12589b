#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// One run of a local tool, written out at the call with designated initialisers:
//   LocalToolchain::run({.tool = "qpdf", .arguments = {...}, .workingFolder = workspace, .timeout = 120}, token);
// Fields left out keep the defaults below (every field has one, so that leaving it out is no
// warning); the time-out is empty and must be given.
struct ToolRequest {
    // The tool's name as ToolLocations knows it ("ffmpeg", "magick", "soffice", ...).
    std::string tool{};
    // Passed to the tool as they are, never through a shell.
    std::vector<std::string> arguments{};
    // The tool's current folder; the run's log and temporary folder are made inside it.
    std::filesystem::path workingFolder{};
    // Seconds the tool may run. Required: a run without one is our own mistake.
    std::optional<double> timeout{};
    // Added to the host's environment, replacing entries of the same name.
    std::map<std::string, std::string> environment{};
    // Exit codes that count as success.
    std::set<int> acceptedExitCodes{0};
    // The one folder the tool may write below; the working folder when absent.
    std::optional<std::filesystem::path> writableRoot{};
    // What the tool may read besides the system's own folders (/usr, /etc, the library folders),
    // its program, the working folder and its writable places: the user's files it works on. No
    // home folder and no other document is visible, so a file that names another file (a playlist,
    // a concat list, an image reference, a document's resource) cannot make the tool read it.
    std::vector<std::filesystem::path> readableOnly{};
    // Called on the runner's thread while the tool runs, at each look at it and once after it has
    // ended, with what the tool wrote to its log since the last call (a progress report the tool
    // prints as it goes). Not called when nothing new was written.
    std::function<void(std::string_view written)> outputWatcher{};
};

} // namespace sorvane
