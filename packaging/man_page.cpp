/*
 * Renders the sorvane(1) manual page from the help texts. manPage parses each help with parseHelp,
 * blocks turns the resulting blocks into man macros, and roffText escapes every piece of text on
 * its way in, decoding UTF-8 with decodeUtf8 so that characters beyond ASCII become \[uXXXX]
 * escapes.
 */
#include "man_page.h"

#include <cstdio>
#include <sstream>

namespace sorvane::packaging {

namespace {

// The code point of the UTF-8 sequence at `i` (advancing `i` past it); U+FFFD for a bad one.
char32_t decodeUtf8(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // Called only for bytes of 0x80 and above, so a lone continuation byte (0x80 to 0xBF) takes
    // the length-1 path, as does a sequence cut off by the end of the text; both yield U+FFFD and
    // advance one byte.
    const unsigned char lead = byte(i);
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return U'\uFFFD';
    }
    // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For é, C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
    char32_t code = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((byte(i + static_cast<std::size_t>(k)) & 0xC0) != 0x80) {
            ++i;
            return U'\uFFFD';
        }
        code = (code << 6) | (byte(i + static_cast<std::size_t>(k)) & 0x3F);
    }
    i += static_cast<std::size_t>(length);
    return code;
}

bool isWordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Each line of a block of text, escaped.
std::string roffLines(std::string_view text)
{
    std::string out;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line))
        out += roffText(line) + '\n';
    return out;
}

// "sorvane run --action ID ..." with the program and the command's name in bold.
std::string usageLine(const std::string& usage)
{
    std::size_t nameEnd = usage.find(' ');
    // The command name is bolded as well unless the second word starts with '[' or '-': "sorvane
    // run --action ID" bolds "sorvane run", while "sorvane [--help]" bolds only "sorvane".
    if (nameEnd != std::string::npos && usage[nameEnd + 1] != '[' && usage[nameEnd + 1] != '-')
        nameEnd = usage.find(' ', nameEnd + 1);
    if (nameEnd == std::string::npos)
        nameEnd = usage.size();
    return "\\fB" + roffText(usage.substr(0, nameEnd)) + "\\fR" + roffText(usage.substr(nameEnd)) + '\n';
}

std::string blocks(const std::vector<HelpBlock>& list)
{
    std::string out;
    bool inExample = false;
    for (const HelpBlock& block : list) {
        if (inExample && block.kind != HelpBlock::Kind::example) {
            out += ".fi\n.RE\n";
            inExample = false;
        }
        switch (block.kind) {
        case HelpBlock::Kind::paragraph:
            out += ".PP\n" + roffLines(block.text);
            break;
        case HelpBlock::Kind::heading:
            out += ".PP\n\\fB" + roffText(block.text) + ":\\fR\n";
            break;
        case HelpBlock::Kind::entry:
            out += ".TP\n\\fB" + roffText(block.term) + "\\fR\n" + roffLines(block.text);
            break;
        case HelpBlock::Kind::example:
            if (!inExample)
                out += ".PP\n.RS 4\n.nf\n";
            inExample = true;
            out += roffText(block.text) + '\n';
            break;
        }
    }
    if (inExample)
        out += ".fi\n.RE\n";
    return out;
}

} // namespace

std::string roffText(std::string_view text)
{
    std::string out;
    // A line that starts with '.' or a quote would be read as a request; \& in front keeps it as
    // text.
    if (!text.empty() && (text.front() == '.' || text.front() == '\''))
        out += "\\&";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\\') {
            out += "\\e";
            ++i;
        } else if (c == '-') {
            // A dash after a letter or digit stays a hyphen ("built-in"); any other dash becomes
            // \-, so "--json" is written \-\-json.
            out += i > 0 && isWordCharacter(text[i - 1]) ? "-" : "\\-";
            ++i;
        } else if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
            ++i;
        } else {
            char escape[16];
            // decodeUtf8 moves i past the whole sequence; é comes out as \[u00E9], and code points
            // above U+FFFF get five hex digits.
            std::snprintf(escape, sizeof escape, "\\[u%04X]", static_cast<unsigned>(decodeUtf8(text, i)));
            out += escape;
        }
    }
    return out;
}

std::string manPage(const ManPageSource& source)
{
    const HelpText general = parseHelp(source.generalHelp);
    std::string page = ".TH SORVANE 1 \"\" \"sorvane " + roffText(source.version) + "\" \"User Commands\"\n";
    // Left-aligned and unhyphenated: option names and file names stay whole.
    page += ".ad l\n.nh\n";
    page += ".SH NAME\nsorvane \\- convert files on this computer, from the tray or the command line\n";
    page += ".SH SYNOPSIS\n" + usageLine(general.usage);
    // Each command's usage follows the general one in SYNOPSIS, with .br starting a new line and
    // no paragraph gap.
    for (const CommandHelp& command : source.commands)
        page += ".br\n" + usageLine(parseHelp(command.help).usage);
    page += ".SH DESCRIPTION\n" + blocks(general.blocks);
    page += ".SH COMMANDS\n";
    for (const CommandHelp& command : source.commands) {
        const HelpText help = parseHelp(command.help);
        page += ".SS \"sorvane " + roffText(command.name) + "\"\n.PP\n" + usageLine(help.usage) + blocks(help.blocks);
    }
    // No-fill mode keeps the table's columns aligned as sorvane actions printed them.
    page += ".SH ACTIONS\n.PP\nThe actions that \\fBsorvane run \\-\\-action\\fR \\fIID\\fR takes, as \\fBsorvane "
            "actions\\fR lists them, with their options (kind, default, bounds):\n.PP\n.RS 2\n.nf\n" +
            roffLines(source.actionsTable) + ".fi\n.RE\n";
    page += ".SH FILES\n.TP\n\\fI~/.config/sorvane/settings.ini\\fR\nThe chosen shortcut letter.\n"
            ".TP\n\\fI$XDG_RUNTIME_DIR/sorvane/\\fR\nThe socket of the running tray application.\n"
            ".TP\n\\fI~/.config/autostart/sorvane.desktop\\fR\nPresent while \"Launch at login\" is on.\n";
    page += ".SH \"SEE ALSO\"\n\\fBbwrap\\fR(1), \\fBffmpeg\\fR(1), \\fBqpdf\\fR(1), \\fBpandoc\\fR(1)\n";
    return page;
}

} // namespace sorvane::packaging
