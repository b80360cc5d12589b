/*
 * Reads and writes freedesktop desktop entries. It escapes arguments and string values for writing
 * Exec, TryExec and Path keys, reads back one group's keys and the program of an Exec value, and
 * reads or atomically replaces small files through POSIX calls. Writing and reading mirror each
 * other: desktopExecArgument applies Exec quoting and then string-value escaping, and
 * desktopExecProgram undoes them in the opposite order. Each file helper reports a failure as
 * std::system_error carrying errno and the path.
 */
#include "shell/desktop/desktop_entry.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

namespace {

// Characters that make an Exec argument need quotes.
constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";

[[noreturn]] void fail(const std::filesystem::path& path)
{
    // Reads errno at the throw, so callers restore errno after any cleanup call before calling
    // this.
    throw std::system_error(errno, std::generic_category(), path.string());
}

// Undoes the string-value escapes of a desktop entry (\s \n \t \r \\).
std::string unescapeValue(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A lone trailing backslash is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        char next = value[++i];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        // Any other escaped character stands for itself: a doubled backslash gives one backslash,
        // and a backslash before x gives x.
        default:
            out += next;
            break;
        }
    }
    return out;
}

} // namespace

std::string desktopExecArgument(std::string_view argument)
{
    // Quotes an empty argument so that it still takes its place, and any argument holding a
    // reserved character; for example, a b becomes "a b".
    bool quote = argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
    std::string exec = quote ? "\"" : "";
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            exec += '\\';
        // A percent sign is doubled inside or outside quotes, so that 50% becomes 50%% and cannot
        // start a field code.
        if (c == '%')
            exec += '%';
        exec += c;
    }
    if (quote)
        exec += '"';
    // The whole value is a desktop-entry string: every backslash is written twice, and line breaks
    // and tabs as their escapes, so that a name holding a newline cannot end the Exec line early.
    std::string value;
    // Example: $x y is first quoted as "\$x y", then its backslash is doubled here, giving "\\$x
    // y" in the file.
    for (char c : exec) {
        if (c == '\n')
            value += "\\n";
        else if (c == '\t')
            value += "\\t";
        else if (c == '\r')
            value += "\\r";
        else if (c == '\\')
            value += "\\\\";
        else
            value += c;
    }
    return value;
}

std::string desktopStringValue(std::string_view text)
{
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\t')
            value += "\\t";
        else if (c == '\r')
            value += "\\r";
        else if (c == ' ' && i == 0)
            value += "\\s";
        else
            value += c;
    }
    return value;
}

std::optional<std::map<std::string, std::string>> desktopEntryGroup(std::string_view text, std::string_view group)
{
    std::optional<std::map<std::string, std::string>> keys;
    bool inGroup = false;
    std::size_t start = 0;
    // The <= lets a last line without a newline still be read; text ending in a newline yields one
    // extra empty line, which is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // A header must match exactly. Any other header ends the group, and a later repeat of
            // the group reopens it.
            inGroup = line == "[" + std::string(group) + "]";
            if (inGroup && !keys)
                keys.emplace();
            continue;
        }
        std::size_t equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos)
            continue;
        auto trim = [](std::string_view s) {
            while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
                s.remove_prefix(1);
            while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
                s.remove_suffix(1);
            return std::string(s);
        };
        // When a key repeats, even across repeated groups, emplace keeps the first value. Values
        // stay raw, with their escapes not undone.
        keys->emplace(trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
    }
    // Nothing when the group header never appears, and an empty map when the group appears without
    // keys.
    return keys;
}

std::string desktopExecProgram(std::string_view exec)
{
    // String-value escapes are undone before quotes are parsed, the reverse of
    // desktopExecArgument's order.
    std::string value = unescapeValue(exec);
    std::string program;
    std::size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
        ++i;
    if (i < value.size() && value[i] == '"') {
        // Inside quotes a backslash takes the next character literally, and a missing closing
        // quote runs to the end; for example, "/a b/run" %f gives /a b/run.
        for (++i; i < value.size() && value[i] != '"'; ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            program += value[i];
        }
    } else {
        // Unquoted, the program runs up to the first space or tab.
        for (; i < value.size() && value[i] != ' ' && value[i] != '\t'; ++i)
            program += value[i];
    }
    // "%%" stands for one percent sign.
    std::string out;
    for (std::size_t j = 0; j < program.size(); ++j) {
        out += program[j];
        if (program[j] == '%' && j + 1 < program.size() && program[j + 1] == '%')
            ++j;
    }
    return out;
}

std::string readTextFile(const std::filesystem::path& path)
{
    // O_CLOEXEC keeps the descriptor out of any program started while it is open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(path);
    std::string text;
    char buffer[8192];
    for (;;) {
        // EINTR restarts the read. Other errors close the file with errno kept for the exception.
        // A folder opens but fails on read, so it throws too.
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            int saved = errno;
            ::close(fd);
            errno = saved;
            fail(path);
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view content, unsigned mode)
{
    // The temporary sits in the target's folder, hidden by a leading dot, so the rename stays
    // within one file system; mkostemp replaces the six X's with a unique suffix.
    std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        fail(path);
    std::filesystem::path temporary = pattern;
    // Closes and removes the temporary after a failure, keeping the failing call's errno for the
    // exception.
    auto discard = [&] {
        int saved = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        errno = saved;
    };
    std::size_t done = 0;
    // write may write less than asked, so the loop continues until every byte is out.
    while (done < content.size()) {
        ssize_t written = ::write(fd, content.data() + done, content.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            discard();
            fail(path);
        }
        done += static_cast<std::size_t>(written);
    }
    // mkostemp creates the file with owner-only access, so the mode is set explicitly; fsync puts
    // the content on disk before the rename makes it visible.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0 || ::fsync(fd) != 0) {
        discard();
        fail(path);
    }
    if (::close(fd) != 0) {
        ::unlink(temporary.c_str());
        fail(path);
    }
    // rename replaces any existing file in one step, so readers see either the old content or the
    // new.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        fail(path);
    }
}

} // namespace sorvane
