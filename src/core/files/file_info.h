#pragma once

#include "channel/value.h"

#include <filesystem>
#include <string>

namespace sorvane {

// One inspected file: its resolved path, its kind ("pdf", "image", "video", "audio",
// "presentation", "spreadsheet", "ebook", "subtitle", "archive", "document") and a short detail.
struct FileInfo {
    std::filesystem::path url;
    std::string kind;
    std::string detail;

    // Wire form: "path", "name", "kind", "detail"; built fresh on each use.
    channel::Map json() const;

    friend bool operator==(const FileInfo&, const FileInfo&) = default;
};

} // namespace sorvane
