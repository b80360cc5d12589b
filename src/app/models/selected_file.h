#pragma once

#include "channel/value.h"

#include <string>

namespace sorvane::app {

// One file of the current selection, as the host inspected it.
struct SelectedFile {
    std::string path;
    std::string name;
    std::string kind;   // the palette acts on "pdf" and "image"
    std::string detail; // one line from the host; a PDF's starts with its page count

    // Reads a file map; every key is required text, otherwise ModelTypeError.
    static SelectedFile fromMap(const channel::Value& map);

    // The first space-separated word of the detail as a whole number, or 0 when it is not one.
    int pageCount() const;

    friend bool operator==(const SelectedFile&, const SelectedFile&) = default;
};

} // namespace sorvane::app
