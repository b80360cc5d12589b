#pragma once

#include "core/files/file_info.h"
#include "shell/cli/action_field.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// One action that `sorvane run --action ID` runs: a native action (pdf_png), or a catalog
// capability (convert.mp3, tool.trim) that runs as `universal` with that capabilityID or, for the
// PDF tools the native engine carries out, as its native action.
struct RunnableAction {
    std::string id;
    bool native = false;
    std::string title; // the catalog's title; empty for native actions
    std::string input; // the kind of file it takes: "pdf", "image", "video", ...
    int minFiles = 1;  // how many files it takes (in listings of every action)
    int maxFiles = 100;
    std::optional<std::string> runs;        // the native action a catalog capability runs as
    bool availabilityKnown = false;         // true when listed for given files
    std::optional<std::string> requirement; // why it cannot run on those files
    std::vector<OptionField> fields;
};

// Every runnable action: the native ones, then the catalog's for each kind of file (one row per
// kind, since a capability's option fields depend on the kind).
std::vector<RunnableAction> allRunnableActions();

// The actions offered for these inspected files, with their availability.
std::vector<RunnableAction> runnableActionsFor(const std::vector<FileInfo>& files);

// True when `id` names a capability of the catalog for some kind of file.
bool isCatalogCapability(const std::string& id);

} // namespace sorvane
