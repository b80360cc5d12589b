/*
 * Builds and checks the record of which process owns a job workspace. current() gathers the host
 * name, the kernel boot id, the pid namespace link, the pid and the process start time. text()
 * writes these as key=value lines, and parse() reads such lines back. parse() rejects a record
 * that lacks pid, start, host or boot. isGone() compares a stored record with a fresh current()
 * snapshot, then looks up the stored pid's start time. It answers true only when the owner is
 * shown to have ended.
 */
#include "core/engine/workspace_owner.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace sorvane {

namespace {

// Read without the stream library, which a job would otherwise set up for this alone.
std::string firstLine(const char* path)
{
    // O_CLOEXEC keeps the descriptor out of any child started meanwhile. A file that cannot be
    // opened yields an empty string, which parse() rejects and isGone() reads as unknown.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[256];
    // A single read of at most 256 bytes; anything longer is cut off.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0)
        return {};
    const std::string text(buffer, static_cast<std::size_t>(n));
    // Keeps what comes before the first line break. With no break, find gives npos and substr
    // keeps the whole text.
    return text.substr(0, text.find('\n'));
}

std::string hostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    // Passing one byte less than the zero-filled buffer leaves the last byte zero, so the name
    // stays terminated even when gethostname truncates it.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string currentPidNamespace()
{
    char target[128] = {};
    // readlink does not terminate its result, so the returned length bounds the string. Equal link
    // texts mean the same pid namespace.
    const ssize_t n = ::readlink("/proc/self/ns/pid", target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// found carries a start time. missing means no such process. unknown means the check could not
// tell, which isGone() reads as not gone.
enum class Lookup { found, missing, unknown };

// The start time of a process (field 22 of /proc/PID/stat, counted after the command name, which
// may itself hold spaces and parentheses).
Lookup startTimeOf(pid_t pid, std::uint64_t& startTime)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ESRCH ? Lookup::missing : Lookup::unknown;
    char buffer[1024];
    // Only one read is made. If it ends before field 22, the loop below runs out of text and
    // answers unknown.
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return n < 0 && errno == ESRCH ? Lookup::missing : Lookup::unknown;
    const std::string stat(buffer, static_cast<std::size_t>(n));
    // The last ')' ends the command name even when the name holds parentheses itself, so fields
    // are counted from there.
    const auto commandEnd = stat.rfind(')');
    if (commandEnd == std::string::npos)
        return Lookup::unknown;
    // The fields after the command name, separated by white space, from the third on.
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t position = commandEnd + 1;
    // Each round skips white space, then one token, so the twentieth round lands on field 22.
    // Example: in "1234 (a b) S 1 …", counting starts at "S" as field 3.
    for (int index = 3; index <= 22; ++index) {
        while (position < stat.size() && isSpace(stat[position]))
            ++position;
        const std::size_t start = position;
        while (position < stat.size() && !isSpace(stat[position]))
            ++position;
        // An empty token means the text ended before field 22.
        if (start == position)
            return Lookup::unknown;
        if (index == 22) {
            startTime = std::stoull(stat.substr(start, position - start));
            return Lookup::found;
        }
    }
    return Lookup::unknown;
}

} // namespace

WorkspaceOwner WorkspaceOwner::current()
{
    WorkspaceOwner owner;
    owner.host = hostName();
    owner.boot = firstLine("/proc/sys/kernel/random/boot_id");
    owner.pidNamespace = currentPidNamespace();
    owner.pid = ::getpid();
    // The lookup result is ignored; on failure startTime stays 0.
    startTimeOf(owner.pid, owner.startTime);
    return owner;
}

std::string WorkspaceOwner::text() const
{
    // Example: "host=h\nboot=b\npidns=x\npid=42\nstart=9001\n". parse() accepts the keys in any
    // order.
    return "host=" + host + "\nboot=" + boot + "\npidns=" + pidNamespace + "\npid=" + std::to_string(pid) +
           "\nstart=" + std::to_string(startTime) + "\n";
}

std::optional<WorkspaceOwner> WorkspaceOwner::parse(std::string_view text)
{
    WorkspaceOwner owner;
    bool havePid = false;
    bool haveStart = false;
    std::istringstream lines{std::string(text)};
    std::string line;
    try {
        while (std::getline(lines, line)) {
            const auto equals = line.find('=');
            // A line without '=' makes the whole record invalid, and this includes an empty line
            // in the middle. A line with an unknown key is skipped.
            if (equals == std::string::npos)
                return std::nullopt;
            const std::string key = line.substr(0, equals);
            const std::string value = line.substr(equals + 1);
            if (key == "host") {
                owner.host = value;
            } else if (key == "boot") {
                owner.boot = value;
            } else if (key == "pidns") {
                owner.pidNamespace = value;
            } else if (key == "pid") {
                std::size_t used = 0;
                const long pid = std::stol(value, &used);
                // used must reach the end of value, so "42x" is rejected. A pid of zero or below
                // is rejected too.
                if (used != value.size() || pid <= 0)
                    return std::nullopt;
                owner.pid = static_cast<pid_t>(pid);
                havePid = true;
            } else if (key == "start") {
                std::size_t used = 0;
                owner.startTime = std::stoull(value, &used);
                // Trailing characters are rejected here in the same way as for pid.
                if (used != value.size())
                    return std::nullopt;
                haveStart = true;
            }
        }
    } catch (const std::exception&) { // a number out of range or not a number
        return std::nullopt;
    }
    // pidns may be empty. host, boot, pid and start must all be present, since isGone() needs them
    // to say where the process ran and which process it was.
    if (!havePid || !haveStart || owner.host.empty() || owner.boot.empty())
        return std::nullopt;
    return owner;
}

bool WorkspaceOwner::isGone() const
{
    const WorkspaceOwner self = current();
    // If this machine's host or boot id cannot be read, or the record comes from another host or
    // pid namespace, its pid cannot be checked here, so the owner is not treated as gone.
    if (self.host.empty() || self.boot.empty() || host != self.host || pidNamespace != self.pidNamespace)
        return false;
    // Same host and namespace but a new boot id: every process of the earlier boot has ended.
    if (boot != self.boot)
        return true;
    std::uint64_t running = 0;
    switch (startTimeOf(pid, running)) {
    case Lookup::missing:
        return true;
    case Lookup::found:
        // A live process with a different start time means another process has reused the pid, so
        // the owner is gone.
        return running != startTime;
    case Lookup::unknown:
        return false;
    }
    // Reached only if the lookup yields a value outside the three cases.
    return false;
}

} // namespace sorvane
