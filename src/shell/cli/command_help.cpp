/*
 * Holds the command line's help texts as raw string literals and picks the one for a command.
 * helpText looks the command up in a fixed table and falls back to the general usage for any
 * command without an entry. versionText joins the program name with SORVANE_VERSION, which the
 * build defines.
 */
#include "shell/cli/command_help.h"

#include <algorithm>
#include <array>
#include <utility>

namespace sorvane {

namespace {

// Returned for no command and for every Command value that has no entry in helps.
constexpr std::string_view generalHelp = R"(Usage: sorvane [COMMAND] [ARGUMENTS]

Converts files on this computer; nothing leaves it. Without a command, sorvane starts the tray
application (one per user).

Commands:
  open                        open the palette of the running tray application
  select PATH...              hand files to the running tray application
  quit                        quit the running tray application
  integrate [--remove]        install (or remove) the "Open with sorvane" actions of the file
                              managers, the desktop entry and the icon
  inspect PATH...             what each file is, one JSON line per path
  offers PATH...              the conversions and tools offered for the files, as JSON
  actions [PATH...] [--json]  the actions that run, with their options (all, or those for the files)
  run --action ID PATH...     run one action on the files

Options:
  -h, --help                  show this help; 'sorvane COMMAND --help' shows a command's
  --version                   show the version

Exit status: 0 done, 1 failed, 2 usage error, 130 cancelled with Ctrl-C, 143 cancelled with
SIGTERM.
)";

// A raw literal keeps every line feed and indent between R"( and )", so the option columns are
// aligned in the source exactly as they are printed.
constexpr std::string_view runHelp =
    R"(Usage: sorvane run --action ID [--option KEY=VALUE]... [--destination DIR] [-0] [--] PATH...

Runs one action on the files and prints the path of each result, one a line. Results go beside
the first file, or into DIR, and never replace an existing file.

  --action ID          a built-in action (pdf_png, resize, edit_pdf, ...) or a catalog conversion
                       or tool (convert.mp3, tool.trim); 'sorvane actions PATH...' lists the
                       actions for the files
  --option KEY=VALUE   set one of the action's options; 'sorvane actions' lists them with their
                       kinds, defaults and bounds. A key the action does not have, or a value of
                       the wrong kind or out of bounds, is a usage error. Page numbers count from
                       1: pages=3,1,2 or pages=2-5, rotations=1:90,3:-90. Text stays text:
                       range=1-3,5
  --destination DIR    put the results into DIR, an existing folder
  -0                   end each printed path with a NUL character instead of a line feed
  --                   end of the options: what follows are paths, even when they begin with -
  -h, --help           show this help

Progress goes to standard error: a bar with the count of pages or files and the time left on a
terminal, one "done/total" line per step otherwise. Ctrl-C or SIGTERM cancels the job; it removes
its partial results before sorvane exits.

Exit status: 0 done, 1 failed (the reason on standard error), 2 usage error, 130 cancelled with
Ctrl-C, 143 cancelled with SIGTERM.

Examples:
  sorvane run --action pdf_png report.pdf
  sorvane run --action resize --option maxDimension=800 --destination ~/Pictures photo.jpg
  sorvane run --action edit_pdf --option pages=3,1,2 --option rotations=1:90 report.pdf
  sorvane run --action split_pdf --option range=2-4 report.pdf
  sorvane run --action convert.mp3 --option quality=0.8 talk.wav
)";

// The exit statuses described here match runActionsCommand, which returns 1 when any path cannot
// be inspected.
constexpr std::string_view actionsHelp = R"(Usage: sorvane actions [PATH...] [--json]

Lists the actions 'sorvane run --action ID' runs, with their options: kind, default and bounds.
Without paths, every action: the built-in ones, then the catalog's conversions and tools for each
kind of file. With paths, the actions offered for those files, and whether they can run here.

  --json       one JSON object {"actions": [...]} for scripts
  -h, --help   show this help

Exit status: 0 done, 1 when a path cannot be used (the reason on standard error), 2 usage error.
)";

constexpr std::string_view inspectHelp = R"(Usage: sorvane inspect PATH...

Prints one JSON line per path: {"path", "name", "kind", "detail"}, or {"path", "error"} for a file
that cannot be used.

Exit status: 0 when every path was inspected, 1 otherwise, 2 usage error.
)";

constexpr std::string_view offersHelp = R"(Usage: sorvane offers PATH...

Prints one JSON object with the files, a message about those that cannot be used, and the
conversions ("formats") and tools offered for them, as the palette shows them.

Exit status: 0 when every path was inspected, 1 otherwise, 2 usage error.
)";

// The texts for commands that act on the tray application carry no exit-status section.
constexpr std::string_view openHelp = R"(Usage: sorvane open

Opens the palette of the running tray application, starting it when none runs.
)";

constexpr std::string_view selectHelp = R"(Usage: sorvane select PATH...

Hands the files to the running tray application, as the file manager's "Open with sorvane" action
does, starting it when none runs.
)";

constexpr std::string_view quitHelp = R"(Usage: sorvane quit

Quits the running tray application; a running job is cancelled and cleaned up first.
)";

constexpr std::string_view integrateHelp = R"(Usage: sorvane integrate [--remove]

Installs the desktop entry, the icon and the "Open with sorvane" actions of the file managers for
the current user; --remove takes them away again.
)";

// Looked up by helpText; a command missing from this table gets the general help instead of its
// own.
constexpr std::array<std::pair<Command, std::string_view>, 8> helps{{
    {Command::run, runHelp},
    {Command::actions, actionsHelp},
    {Command::inspect, inspectHelp},
    {Command::offers, offersHelp},
    {Command::open, openHelp},
    {Command::select, selectHelp},
    {Command::quit, quitHelp},
    {Command::integrate, integrateHelp},
}};

} // namespace

std::string_view helpText(Command command)
{
    // Linear search over eight entries; the first match wins, so a command listed twice shows only
    // its first text.
    auto found = std::find_if(helps.begin(), helps.end(), [&](const auto& entry) { return entry.first == command; });
    return found == helps.end() ? generalHelp : found->second;
}

std::string_view versionText()
{
    // Adjacent literals are joined at compile time, so SORVANE_VERSION must expand to a string
    // literal; the result has static storage, so the returned view never dangles.
    return "sorvane " SORVANE_VERSION;
}

} // namespace sorvane
