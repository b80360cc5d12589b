#pragma once

#include <linux/filter.h>

#include <vector>

namespace sorvane {

// The seccomp program that bwrap loads before it starts the tool (--seccomp). A network namespace
// cuts a tool off from the network, but not from Unix sockets that live as files (the desktop's
// D-Bus session bus, the X server, a docker socket): connecting to one needs no write access, so
// the read-only view does not stop it either. The macOS profile's "(deny network*)" covers them;
// on Linux this filter does. It lets socket() create only Internet sockets (which reach no more
// than the namespace's own loopback) and netlink sockets (which glibc's address lookups use), and
// Unix sockets only for the office engine, as the profile's "(local unix-socket)" exception does.
// It also refuses io_uring, which could create sockets without socket(), and system calls of a
// foreign ABI (x32, 32-bit), which the checks below would not see.
class SocketFilter {
public:
    // errno for a refused socket family: what a sandbox denial looks like to the tool.
    static constexpr int refusedFamilyError = 13; // EACCES

    static std::vector<sock_filter> program(bool allowUnixSockets);

    // A sealed in-memory file holding the program, for bwrap to read (close-on-exec; the caller
    // closes it). Throws std::system_error.
    static int descriptor(bool allowUnixSockets);
};

} // namespace sorvane
