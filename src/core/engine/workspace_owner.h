#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace sorvane {

// The process that owns a job workspace, recorded in the workspace so that a later job can tell a
// workspace left by a killed process (SIGKILL, a power cut) from one whose job still runs. A
// process is named by its pid and its start time; the machine, boot and pid namespace say where
// that pid means something.
struct WorkspaceOwner {
    std::string host;
    std::string boot;         // the kernel's boot id: pids start again after a reboot
    std::string pidNamespace; // pids of another namespace (a container) say nothing here
    pid_t pid = 0;
    std::uint64_t startTime = 0; // clock ticks after boot, as /proc/PID/stat gives it

    // This process.
    static WorkspaceOwner current();

    // The record as stored: one "key=value" line per field.
    std::string text() const;
    // A stored record; empty when it is not one.
    static std::optional<WorkspaceOwner> parse(std::string_view text);

    // True only when the owner is certainly gone: same machine and namespace, and the machine was
    // restarted since, or no process with that pid and start time exists. A record from another
    // machine or namespace, or one that cannot be checked, is not gone.
    bool isGone() const;
};

} // namespace sorvane
