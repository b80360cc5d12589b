#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// One argument of a desktop entry's Exec key, as written in the file: quoted when it needs it,
// with the quoting rules of the Exec key ( " ` $ \ escaped inside quotes, % doubled) and then
// the string-value rules of desktop entries (each backslash doubled once more).
std::string desktopExecArgument(std::string_view argument);

// A string value of a desktop entry, as written in the file (TryExec, Path): the text itself with
// the string-value escapes (\\ \n \t \r, \s for a leading space), no quoting.
std::string desktopStringValue(std::string_view text);

// The keys of one group of a desktop entry ("Desktop Entry" unless given), with their raw
// values; nothing when the text has no such group.
std::optional<std::map<std::string, std::string>> desktopEntryGroup(std::string_view text,
                                                                    std::string_view group = "Desktop Entry");

// The first argument of an Exec value as the desktop would run it (quotes and escapes undone).
std::string desktopExecProgram(std::string_view exec);

// The whole content of a (small) file. Throws std::system_error, also for a folder.
std::string readTextFile(const std::filesystem::path& path);

// Writes a file by a temporary file in the same folder and a rename, so that a reader never sees
// a half-written file; the mode applies to the new file. Throws std::system_error.
void writeFileAtomically(const std::filesystem::path& path, std::string_view content, unsigned mode = 0644);

} // namespace sorvane
