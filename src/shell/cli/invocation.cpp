/*
 * Turns the argument list into an Invocation without touching any file. A table of subcommands
 * fixes which paths and boolean flags each accepts, and run has its own option parser. Every
 * mistake throws UsageError carrying the subcommand's name for the hint. A help request before any
 * '--' wins over everything else on the line, and the table also supplies the names commandName
 * returns.
 */
#include "shell/cli/invocation.h"

#include "shell/cli/usage_error.h"

#include <algorithm>
#include <span>

namespace sorvane {

namespace {

// Whether a subcommand takes no paths, at least one, or any number including none.
enum class Paths { none, required, optional };

// A flag that sets one field of the invocation.
struct Flag {
    const char* name;
    // A pointer to a bool member of Invocation, so one loop can set --remove or --json through the
    // table.
    bool Invocation::*field;
};

// Every subcommand with the paths and flags it takes; `run` has its own options (parseRun).
struct CommandRule {
    const char* name;
    Command command;
    Paths paths;
    std::vector<Flag> flags;
};

const std::vector<CommandRule>& rules()
{
    // A function-local static, built once on first use; findRule and commandName search it in this
    // order.
    static const std::vector<CommandRule> table{
        {"open", Command::open, Paths::none, {}},
        {"select", Command::select, Paths::required, {}},
        {"quit", Command::quit, Paths::none, {}},
        {"integrate", Command::integrate, Paths::none, {{"--remove", &Invocation::remove}}},
        {"inspect", Command::inspect, Paths::required, {}},
        {"offers", Command::offers, Paths::required, {}},
        {"actions", Command::actions, Paths::optional, {{"--json", &Invocation::json}}},
        {"run", Command::run, Paths::required, {}},
    };
    return table;
}

const CommandRule* findRule(std::string_view name)
{
    const auto& table = rules();
    auto found = std::find_if(table.begin(), table.end(), [&](const CommandRule& rule) { return rule.name == name; });
    return found == table.end() ? nullptr : &*found;
}

bool isOption(const std::string& argument)
{
    // A lone '-' and the empty string are not options, so both end up among the paths.
    return argument.size() > 1 && argument.front() == '-';
}

bool isHelp(const std::string& argument)
{
    return argument == "--help" || argument == "-h";
}

// --help anywhere before "--" asks for the command's help, whatever else the line holds.
bool asksForHelp(std::span<const std::string> arguments)
{
    for (const auto& argument : arguments) {
        // Arguments after '--' are paths, so a file named --help there is not a help request.
        if (argument == "--")
            return false;
        if (isHelp(argument))
            return true;
    }
    return false;
}

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

void parsePathsAndFlags(const CommandRule& rule, std::span<const std::string> arguments, Invocation& invocation)
{
    bool onlyPaths = false;
    for (const auto& argument : arguments) {
        // Only the first '--' switches to paths; a later one is kept as a path.
        if (!onlyPaths && argument == "--") {
            onlyPaths = true;
        } else if (!onlyPaths && isOption(argument)) {
            auto flag =
                std::find_if(rule.flags.begin(), rule.flags.end(), [&](const Flag& f) { return argument == f.name; });
            if (flag == rule.flags.end())
                throw UsageError("unknown option " + quoted(argument), rule.name);
            // Repeating a flag is allowed and simply sets it again.
            invocation.*(flag->field) = true;
        } else {
            invocation.paths.push_back(argument);
        }
    }
    // An empty argument names no file (an unset shell variable, most often).
    if (rule.paths != Paths::none &&
        std::find(invocation.paths.begin(), invocation.paths.end(), std::string()) != invocation.paths.end())
        throw UsageError("the empty path '' names no file", rule.name);
    // For a command without paths, the first stray argument is named, even an empty one, since the
    // empty-path check above skips such commands.
    if (rule.paths == Paths::none && !invocation.paths.empty())
        throw UsageError("unexpected argument " + quoted(invocation.paths.front()), rule.name);
    if (rule.paths == Paths::required && invocation.paths.empty())
        throw UsageError("name at least one file", rule.name);
}

OptionArgument optionArgument(const std::string& pair)
{
    const auto equals = pair.find('=');
    // The first '=' splits the pair. quality=0.8 gives quality and 0.8, and a=b=c gives a and b=c.
    // An empty key such as =x is refused, but an empty value is allowed.
    if (equals == std::string::npos || equals == 0)
        throw UsageError("--option takes KEY=VALUE, such as quality=0.8, not " + quoted(pair), "run");
    return {pair.substr(0, equals), pair.substr(equals + 1)};
}

void parseRun(std::span<const std::string> arguments, Invocation& invocation)
{
    RunArguments& run = invocation.run;
    bool onlyPaths = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Non-options, and everything once '--' is seen, are paths, kept in the order given.
        if (onlyPaths || !isOption(argument)) {
            invocation.paths.push_back(argument);
            continue;
        }
        if (argument == "--") {
            onlyPaths = true;
            continue;
        }
        if (argument == "-0") {
            run.nulSeparated = true;
            continue;
        }
        // --name VALUE or --name=VALUE
        const auto equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (name != "--action" && name != "--option" && name != "--destination")
            throw UsageError("unknown option " + quoted(argument), "run");
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            throw UsageError(name + " needs a value", "run");
        }
        if (name == "--option") {
            OptionArgument option = optionArgument(value);
            // Keys must be unique, compared exactly as written.
            const bool repeated = std::any_of(run.options.begin(), run.options.end(),
                                              [&](const OptionArgument& o) { return o.key == option.key; });
            if (repeated)
                throw UsageError("the option " + option.key + " is given twice", "run");
            run.options.push_back(std::move(option));
        } else if (name == "--action") {
            if (!run.action.empty())
                throw UsageError("--action is given twice", "run");
            if (value.empty())
                throw UsageError("--action needs a value", "run");
            run.action = value;
        } else {
            if (run.destination)
                throw UsageError("--destination is given twice", "run");
            if (value.empty())
                throw UsageError("--destination needs a value", "run");
            run.destination = value;
        }
    }
    // These checks run after the whole loop, so an unknown option is reported before a missing
    // action or file.
    if (run.action.empty())
        throw UsageError("choose an action with --action ID ('sorvane actions' lists them)", "run");
    if (invocation.paths.empty())
        throw UsageError("name at least one file", "run");
    if (std::find(invocation.paths.begin(), invocation.paths.end(), std::string()) != invocation.paths.end())
        throw UsageError("the empty path '' names no file", "run");
}

} // namespace

const char* commandName(Command command)
{
    if (command == Command::version)
        return "";
    for (const auto& rule : rules()) {
        if (rule.command == command)
            return rule.name;
    }
    // Reached for tray, which has no table entry.
    return "";
}

Invocation parseInvocation(const std::vector<std::string>& arguments)
{
    Invocation invocation;
    // No arguments leaves the default command, tray, with help off.
    if (arguments.empty())
        return invocation;
    const std::string& first = arguments.front();
    const std::span<const std::string> rest(arguments.begin() + 1, arguments.end());
    if (isHelp(first)) {
        invocation.help = true;
        return invocation;
    }
    if (first == "--version") {
        invocation.command = Command::version;
        return invocation;
    }
    // With no command named, help keeps tray as the command, so the executable's own help is
    // printed.
    if (first == "help") { // sorvane help [COMMAND]
        invocation.help = true;
        if (rest.size() > 1)
            throw UsageError("help takes one command at most", "");
        if (!rest.empty()) {
            const CommandRule* rule = findRule(rest.front());
            if (rule == nullptr)
                throw UsageError("unknown command " + quoted(rest.front()), "");
            invocation.command = rule->command;
        }
        return invocation;
    }
    const CommandRule* rule = findRule(first);
    if (rule == nullptr)
        throw UsageError((isOption(first) ? "unknown option " : "unknown command ") + quoted(first), "");
    invocation.command = rule->command;
    // Checked before parsing, so 'sorvane run --help' prints help even without --action or files.
    if (asksForHelp(rest)) {
        invocation.help = true;
        return invocation;
    }
    if (rule->command == Command::run)
        parseRun(rest, invocation);
    else
        parsePathsAndFlags(*rule, rest, invocation);
    return invocation;
}

} // namespace sorvane
