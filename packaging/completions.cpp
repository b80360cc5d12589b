/*
 * Turns a CompletionSource into two shell scripts: bashCompletion and zshCompletion write the
 * commands, flags, action ids and option keys as shell variables, then append a fixed function
 * that reads them when Tab is pressed. Every id, key, command and flag passes through word, which
 * throws on any character outside letters, digits, '.', '_' and '-', so this data can appear bare
 * or inside quoted. Descriptions skip word and reach the scripts only inside quoted.
 */
#include "completions.h"

#include <stdexcept>
#include <string_view>

namespace sorvane::packaging {

namespace {

// Ids, keys, commands and flags go into the scripts as bare words.
const std::string& word(const std::string& text)
{
    // An empty text fails too, as does any text with a space, quote, colon or other character
    // outside this set.
    const bool plain = !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                               "0123456789._-") == std::string::npos;
    if (!plain)
        throw std::invalid_argument("cannot complete the word \"" + text + "\"");
    return text;
}

// Joins the checked words with single spaces: {"-h", "--help"} gives "-h --help", and an empty
// list gives an empty string.
std::string words(const std::vector<std::string>& list)
{
    std::string out;
    for (const std::string& item : list)
        out += (out.empty() ? "" : " ") + word(item);
    return out;
}

// A text in single quotes for either shell.
std::string quoted(std::string_view text)
{
    // Each quote inside becomes '\'' (close, escaped quote, reopen), so it's comes out as
    // 'it'\''s', which bash and zsh both read back as it's.
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Space-separated names of the commands whose takesPaths is set; the functions offer file names
// only after one of these.
std::string pathCommands(const CompletionSource& source)
{
    std::vector<std::string> names;
    for (const auto& command : source.commands)
        if (command.takesPaths)
            names.push_back(command.name);
    return words(names);
}

// Reads the variables bashCompletion writes above it: _sorvane_flags is keyed by command name and
// _sorvane_option_keys by action id. -S = together with nospace completes a key as KEY= ready for
// its value. Once a -- word has been seen, the flag and argument cases are skipped and only paths
// are offered.
constexpr std::string_view bashFunction = R"(
_sorvane()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "$_sorvane_commands $_sorvane_global_flags" -- "$cur")
        return
    fi
    local command=${COMP_WORDS[1]} action= ended= i
    for ((i = 2; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        --) ended=1 ;;
        --action) action=${COMP_WORDS[i + 1]} ;;
        esac
    done
    if [[ -z $ended ]]; then
        case $prev in
        --action)
            mapfile -t COMPREPLY < <(compgen -W "$_sorvane_actions" -- "$cur")
            return
            ;;
        --option)
            compopt -o nospace
            mapfile -t COMPREPLY < <(compgen -W "${_sorvane_option_keys[$action]}" -S = -- "$cur")
            return
            ;;
        --destination)
            compopt -o filenames
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        esac
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "${_sorvane_flags[$command]}" -- "$cur")
            return
        fi
    fi
    [[ " $_sorvane_path_commands " == *" $command "* ]] || return
    compopt -o filenames
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _sorvane sorvane
)";

// These declarations must come before the assignments zshCompletion writes after them, so that
// option_keys and command_flags are associative and their (key value ...) lists pair up, and so
// that the names stay local to the completion function.
constexpr std::string_view zshFunction = R"(
local -a described_commands described_actions
local -A option_keys command_flags
)";

// Zsh counts words from 1 with sorvane first, so CURRENT == 2 is the first argument, and the loop
// from 3 scans the words between the subcommand and the cursor.
constexpr std::string_view zshBody = R"(
if (( CURRENT == 2 )); then
    if [[ $PREFIX == -* ]]; then
        compadd -- ${=global_flags}
    else
        _describe -t commands 'sorvane command' described_commands
    fi
    return
fi
local command=$words[2] action= ended= i
for (( i = 3; i < CURRENT; i++ )); do
    case $words[i] in
    --) ended=1 ;;
    --action) action=$words[i+1] ;;
    esac
done
if [[ -z $ended ]]; then
    case $words[CURRENT-1] in
    --action)
        _describe -t actions 'action' described_actions
        return
        ;;
    --option)
        local -a keys
        keys=(${=option_keys[$action]})
        compadd -S '=' -q -- $keys
        return
        ;;
    --destination)
        _files -/
        return
        ;;
    esac
    if [[ $PREFIX == -* ]]; then
        compadd -- ${=command_flags[$command]}
        return
    fi
fi
(( ${path_commands[(Ie)$command]} )) && _files
)";

} // namespace

std::string bashCompletion(const CompletionSource& source)
{
    std::string script = "# bash completion for sorvane: commands, action ids, the option keys of the chosen action\n"
                         "# and paths. Made when sorvane is built, from its help and its table of actions.\n\n";
    std::vector<std::string> names;
    for (const auto& command : source.commands)
        names.push_back(command.name);
    script += "_sorvane_commands=" + quoted(words(names)) + "\n";
    script += "_sorvane_global_flags=" + quoted(words(source.globalFlags)) + "\n";
    script += "_sorvane_path_commands=" + quoted(pathCommands(source)) + "\n";
    script += "declare -gA _sorvane_flags=(\n";
    for (const auto& command : source.commands)
        script += "    [" + word(command.name) + "]=" + quoted(words(command.flags)) + "\n";
    script += ")\n";
    std::vector<std::string> ids;
    for (const auto& action : source.actions)
        ids.push_back(action.id);
    script += "_sorvane_actions=" + quoted(words(ids)) + "\n";
    script += "declare -gA _sorvane_option_keys=(\n";
    // Actions without keys get no entry; looking one up yields an empty string, so --option then
    // offers nothing.
    for (const auto& action : source.actions)
        if (!action.keys.empty())
            script += "    [" + word(action.id) + "]=" + quoted(words(action.keys)) + "\n";
    script += ")\n";
    return script + std::string(bashFunction);
}

std::string zshCompletion(const CompletionSource& source)
{
    std::string script = "#compdef sorvane\n# zsh completion for sorvane: commands, action ids, the option keys of the "
                         "chosen action and\n# paths. Made when sorvane is built, from its help and its table of "
                         "actions.\n";
    script += std::string(zshFunction);
    script += "local global_flags=" + quoted(words(source.globalFlags)) + "\n";
    // Left unquoted, since word has already restricted the names to characters that need no
    // quoting.
    script += "local -a path_commands\npath_commands=(" + pathCommands(source) + ")\n";
    script += "described_commands=(\n";
    for (const auto& command : source.commands)
        script += "    " + quoted(word(command.name) + ":" + command.description) + "\n";
    script += ")\ncommand_flags=(\n";
    for (const auto& command : source.commands)
        script += "    " + word(command.name) + " " + quoted(words(command.flags)) + "\n";
    script += ")\ndescribed_actions=(\n";
    for (const auto& action : source.actions)
        script += "    " + quoted(word(action.id) + ":" + action.description) + "\n";
    script += ")\noption_keys=(\n";
    for (const auto& action : source.actions)
        if (!action.keys.empty())
            script += "    " + word(action.id) + " " + quoted(words(action.keys)) + "\n";
    script += ")\n";
    return script + std::string(zshBody);
}

} // namespace sorvane::packaging
