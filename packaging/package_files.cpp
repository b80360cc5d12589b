// Writes the files the Debian package carries beside the executable, from the executable's own
// texts and tables, so that none of them can drift from what `sorvane` says and does: the manual
// page (the help of every command and the table of `sorvane actions`), the bash and zsh
// completions (commands, flags, action ids and their option keys) and the system-wide desktop
// files (the menu entry, the icon and the file managers' "Open with sorvane" actions).
// Usage: sorvane_package_files OUTDIR

#include "completions.h"
#include "help_text.h"
#include "man_page.h"
#include "shell/cli/actions_command.h"
#include "shell/cli/command_help.h"
#include "shell/cli/invocation.h"
#include "shell/cli/runnable_action.h"
#include "shell/desktop/integrate_command.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace sorvane;
using namespace sorvane::packaging;

constexpr std::array subcommands{Command::open,    Command::select, Command::quit,    Command::integrate,
                                 Command::inspect, Command::offers, Command::actions, Command::run};

Command commandNamed(const std::string& name)
{
    for (Command command : subcommands)
        if (name == commandName(command))
            return command;
    throw std::runtime_error("the help lists a command \"" + name + "\" that sorvane does not have");
}

// The commands in the order the general help lists them, with their lines there.
std::vector<std::pair<std::string, std::string>> listedCommands()
{
    std::vector<std::pair<std::string, std::string>> listed;
    bool inCommands = false;
    for (const HelpBlock& block : parseHelp(helpText(Command::tray)).blocks) {
        if (block.kind == HelpBlock::Kind::heading)
            inCommands = block.text == "Commands";
        else if (inCommands && block.kind == HelpBlock::Kind::entry)
            listed.emplace_back(block.term.substr(0, block.term.find(' ')), block.text);
    }
    if (listed.size() != subcommands.size())
        throw std::runtime_error("the help lists " + std::to_string(listed.size()) + " commands, sorvane has " +
                                 std::to_string(subcommands.size()));
    return listed;
}

// What `sorvane actions` prints, taken from its own standard output.
std::string actionsTable()
{
    std::FILE* capture = std::tmpfile();
    if (!capture)
        throw std::runtime_error("no temporary file for the table of actions");
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(capture), STDOUT_FILENO);
    runActionsCommand({}, false);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string table;
    std::rewind(capture);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, capture)) > 0;)
        table.append(buffer, n);
    std::fclose(capture);
    return table;
}

std::vector<std::string> flagsOfCommand(const HelpText& help)
{
    std::vector<std::string> flags = usageFlags(help.usage);
    for (const HelpBlock& block : help.blocks)
        if (block.kind == HelpBlock::Kind::entry)
            for (const std::string& flag : flagsOf(block))
                flags.push_back(flag);
    for (const char* always : {"-h", "--help"})
        flags.emplace_back(always);
    std::vector<std::string> unique;
    for (const std::string& flag : flags)
        if (flag != "--" && std::find(unique.begin(), unique.end(), flag) == unique.end())
            unique.push_back(flag);
    return unique;
}

CompletionSource completionSource()
{
    CompletionSource source;
    for (const HelpBlock& block : parseHelp(helpText(Command::tray)).blocks)
        if (block.kind == HelpBlock::Kind::entry && block.term.starts_with('-'))
            for (const std::string& flag : flagsOf(block))
                source.globalFlags.push_back(flag);
    for (const auto& [name, line] : listedCommands()) {
        const HelpText help = parseHelp(helpText(commandNamed(name)));
        source.commands.push_back({name, line, flagsOfCommand(help), help.usage.find("PATH") != std::string::npos});
    }
    // A catalog capability is listed once for each kind of file it takes; its keys are the union.
    for (const RunnableAction& action : allRunnableActions()) {
        auto same = std::find_if(source.actions.begin(), source.actions.end(),
                                 [&](const CompletedAction& known) { return known.id == action.id; });
        if (same == source.actions.end()) {
            const std::string description =
                action.title.empty() ? "built-in, takes " + action.input + " files" : action.title;
            source.actions.push_back({action.id, description, {}});
            same = source.actions.end() - 1;
        }
        for (const OptionField& field : action.fields)
            if (std::find(same->keys.begin(), same->keys.end(), field.key) == same->keys.end())
                same->keys.push_back(field.key);
    }
    return source;
}

void write(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

// The menu entry opens the palette, starting the tray application when it is not running (a
// second `sorvane` would only say that one runs); the file managers' actions below hand over the
// selected files.
constexpr const char* menuEntry = "[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=sorvane\n"
                                  "GenericName=File Converter\n"
                                  "Comment=Convert files locally\n"
                                  "Icon=sorvane\n"
                                  "Exec=sorvane open\n"
                                  "TryExec=sorvane\n"
                                  "Terminal=false\n"
                                  "StartupNotify=false\n"
                                  "Categories=Utility;\n"
                                  "Keywords=convert;pdf;image;video;audio;\n";

void writeSystemFiles(const fs::path& root)
{
    const fs::path share = "/usr/share";
    write(root / "usr/share/applications/sorvane.desktop", menuEntry);
    for (const IntegrationFile& file : integrationFiles({share, "/etc/xdg", {}}, "/usr/bin/sorvane")) {
        const fs::path relative = file.path.lexically_relative(share);
        // Nautilus reads scripts only from the user's folder (`sorvane integrate` puts one there);
        // the menu entry is the package's own.
        if (relative.empty() || relative.begin()->string() == ".." || relative.begin()->string() == "nautilus" ||
            relative == "applications/sorvane.desktop")
            continue;
        write(root / "usr/share" / relative, file.content);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: sorvane_package_files OUTDIR\n", stderr);
        return 2;
    }
    try {
        const fs::path out = argv[1];
        ManPageSource man;
        man.version = std::string(versionText().substr(versionText().find(' ') + 1));
        man.generalHelp = std::string(helpText(Command::tray));
        for (const auto& [name, line] : listedCommands())
            man.commands.push_back({name, std::string(helpText(commandNamed(name)))});
        man.actionsTable = actionsTable();
        write(out / "sorvane.1", manPage(man));
        const CompletionSource completion = completionSource();
        write(out / "sorvane.bash", bashCompletion(completion));
        write(out / "_sorvane", zshCompletion(completion));
        writeSystemFiles(out / "root");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sorvane_package_files: %s\n", e.what());
        return 1;
    }
    return 0;
}
