#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane {

// The local files of a text/uri-list or an x-special/gnome-copied-files text, in order; other
// URIs and comment lines are left out. Escapes are undone byte for byte: a name that is not UTF-8
// comes out as the same bytes.
std::vector<std::filesystem::path> filesFromUriList(const std::string& text);

} // namespace sorvane
