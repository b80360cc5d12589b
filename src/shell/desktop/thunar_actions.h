#pragma once

#include <string>

namespace sorvane {

// Thunar keeps every custom action of the user in one file, uca.xml. sorvane's action (unique id
// "sorvane-open-with") is merged into it or taken out of it as a text edit: every other byte of
// the file stays as it was, in the encoding the file declares and with its byte-order mark. A
// file that is not a well-formed <actions> document, or that cannot be edited without changing
// other bytes, is refused (std::runtime_error, its message completing "the file is ...") rather
// than rewritten; every result is parsed again before it is returned.
inline constexpr const char* thunarActionId = "sorvane-open-with";

// The file's bytes with sorvane's action running `command` (replacing an earlier one); an empty
// `existing` gives a new file.
std::string withThunarAction(const std::string& existing, const std::string& command);
// The file's bytes without sorvane's action.
std::string withoutThunarAction(const std::string& existing);

} // namespace sorvane
