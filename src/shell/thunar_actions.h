#pragma once

#include <string>

namespace sorvane {

// Thunar keeps every custom action of the user in one file, uca.xml. sorvane's action (unique id
// "sorvane-open-with") is merged into it or taken out of it as a text edit: every other byte of
// the file stays as it was. A file that is not a well-formed <actions> document is refused
// (std::runtime_error) rather than rewritten.
inline constexpr const char* thunarActionId = "sorvane-open-with";

// The file's text with sorvane's action running `command` (replacing an earlier one); an empty
// `existing` gives a new file.
std::string withThunarAction(const std::string& existing, const std::string& command);
// The file's text without sorvane's action.
std::string withoutThunarAction(const std::string& existing);

} // namespace sorvane
