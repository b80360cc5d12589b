/*
 * Splits a help text into its usage line and a list of blocks by reading each line's indent:
 * unindented lines become headings or paragraphs, and indented ones become entries, entry
 * continuations or examples. flagsOf and usageFlags then pick the words starting with '-' out of
 * an entry's term or the usage line.
 */
#include "help_text.h"

#include <sstream>

namespace sorvane::packaging {

namespace {

std::size_t indentOf(std::string_view line)
{
    // An empty line, or one made only of spaces, gives its full length, which parseHelp treats as
    // blank.
    std::size_t n = line.find_first_not_of(' ');
    return n == std::string_view::npos ? line.size() : n;
}

void append(std::string& text, std::string_view more)
{
    if (!text.empty())
        text += '\n';
    text += more;
}

} // namespace

HelpText parseHelp(std::string_view help)
{
    HelpText parsed;
    std::istringstream lines{std::string(help)};
    std::string line;
    constexpr std::string_view usagePrefix = "Usage: ";
    // Only the first line can be the usage; when it lacks the prefix, usage stays empty.
    if (std::getline(lines, line) && line.starts_with(usagePrefix))
        parsed.usage = line.substr(usagePrefix.size());
    // A blank line ends a paragraph; entries and examples are blocks of their own.
    bool inParagraph = false;
    while (std::getline(lines, line)) {
        const std::size_t indent = indentOf(line);
        if (indent == line.size()) {
            inParagraph = false;
            continue;
        }
        if (indent == 0) {
            // A heading is one word ending in a colon, such as "Commands:"; "See also:" has a
            // space, so it becomes a paragraph.
            if (line.back() == ':' && line.find(' ') == std::string::npos) {
                parsed.blocks.push_back({HelpBlock::Kind::heading, "", line.substr(0, line.size() - 1)});
                inParagraph = false;
            } else if (inParagraph) {
                append(parsed.blocks.back().text, line);
            } else {
                parsed.blocks.push_back({HelpBlock::Kind::paragraph, "", line});
                inParagraph = true;
            }
            continue;
        }
        inParagraph = false;
        const std::string_view rest = std::string_view(line).substr(indent);
        // Entries sit two spaces in; a deeper line right after one continues its description.
        if (indent > 2 && !parsed.blocks.empty() && parsed.blocks.back().kind == HelpBlock::Kind::entry) {
            append(parsed.blocks.back().text, rest);
            continue;
        }
        // The two columns of an entry are apart by two spaces or more; an example has no gap.
        const std::size_t gap = rest.find("  ");
        if (gap == std::string_view::npos) {
            parsed.blocks.push_back({HelpBlock::Kind::example, "", std::string(rest)});
            continue;
        }
        // For "--action ID    the action", gap is 11, term is "--action ID" and the text starts at
        // "the".
        const std::size_t description = rest.find_first_not_of(' ', gap);
        parsed.blocks.push_back(
            {HelpBlock::Kind::entry, std::string(rest.substr(0, gap)), std::string(rest.substr(description))});
    }
    return parsed;
}

std::vector<std::string> flagsOf(const HelpBlock& entry)
{
    std::vector<std::string> flags;
    std::istringstream words(entry.term);
    std::string word;
    while (words >> word) {
        if (word.ends_with(','))
            word.pop_back();
        if (word.starts_with('-'))
            flags.push_back(word);
    }
    return flags;
}

std::vector<std::string> usageFlags(std::string_view usage)
{
    std::vector<std::string> flags;
    std::istringstream words{std::string(usage)};
    std::string word;
    while (words >> word) {
        // "[--option" becomes --option, while "PATH..." becomes PATH and is dropped for lacking a
        // dash.
        std::erase_if(word, [](char c) { return c == '[' || c == ']'; });
        if (word.ends_with("..."))
            word.resize(word.size() - 3);
        if (word.starts_with('-') && word != "--")
            flags.push_back(word);
    }
    return flags;
}

} // namespace sorvane::packaging
