#pragma once

#include "channel/value.h"
#include "core/files/file_capability.h"
#include "core/files/file_info.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sorvane {
class CancellationToken;
}

// The catalog's capabilities, one row each: what a capability is offered for, what the screen
// shows of it and what runs it. The catalog builds its offer from these rows and the catalog's
// engine runs a job by the row's handler, so a new capability is one row and its route.

namespace sorvane::universal {

// What a capability's handler works on. Every file it writes lies in the workspace.
struct CapabilityJob {
    std::span<const FileInfo> files; // the one input, or every input of a combining capability
    std::string name;                // the target or the tool: the id after "convert." or "tool."
    std::string ext;                 // the row's result extension
    const std::filesystem::path& workspace;
    const channel::Map& options;
    CancellationToken& token;
};

// Runs one capability and returns its results inside the workspace.
using CapabilityHandler = std::vector<std::filesystem::path> (*)(const CapabilityJob&);

// How many files a selection holds for the row to be offered.
enum class Selection {
    one,     // a single file
    several, // more than one file
    any,
};

// One capability for files of some kinds. Several rows may share an id for different kinds (a
// video's split is not a PDF's). Conversions need the tools of the route that fits each file
// (see conversionTools); tools need `tools`.
struct CapabilityRow {
    std::string id{};                 // "convert." + target or "tool." + name
    std::vector<std::string> kinds{}; // the file kinds it is offered for
    Selection selection = Selection::any;
    std::string title{};
    std::string ext{};                 // the result's extension as the offer shows it
    std::vector<OptionField> fields{}; // the screen's defaults and the engine's bounds
    std::vector<std::string> tools{};  // local tools a tool row needs, each probed per offer
    std::string warning{};             // may start with a space when it is only an addition
    bool combined = false;             // one run over every input together
    std::optional<std::string> nativeAction{};
    CapabilityHandler handler = nullptr;

    bool isConversion() const;
    // The target or tool name: the id after its prefix.
    std::string name() const;
    bool offeredFor(const std::string& kind, std::size_t fileCount) const;
};

// Every row, the product's followed by any a test added, in offer order.
std::vector<CapabilityRow> capabilityRows();

// Adds a row to the catalog while it lives (tests only).
class ExtraCapabilityRow {
public:
    explicit ExtraCapabilityRow(CapabilityRow row);
    ~ExtraCapabilityRow();
    ExtraCapabilityRow(const ExtraCapabilityRow&) = delete;
    ExtraCapabilityRow& operator=(const ExtraCapabilityRow&) = delete;

private:
    std::string id_;
};

} // namespace sorvane::universal
