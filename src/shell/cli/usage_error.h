#pragma once

#include <stdexcept>
#include <string>

namespace sorvane {

// A command line that cannot run as written: a missing or unknown argument, an unknown action, an
// option the action does not declare or a value of the wrong kind. `command` is the subcommand
// whose help explains the right form ("" for sorvane itself).
class UsageError : public std::runtime_error {
public:
    UsageError(const std::string& message, std::string command)
        : std::runtime_error(message), command_(std::move(command))
    {
    }

    const std::string& command() const noexcept { return command_; }

private:
    std::string command_;
};

} // namespace sorvane
