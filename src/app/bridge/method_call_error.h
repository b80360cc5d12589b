#pragma once

#include "channel/value.h"

#include <stdexcept>
#include <string>

namespace sorvane::app {

// A call that the host answered with an error, or that the palette refused as such (code
// "version" for an incompatible host). An empty message means the host gave none.
class MethodCallError : public std::runtime_error {
public:
    MethodCallError(std::string code, std::string message, channel::Value details = {})
        : std::runtime_error(message), code_(std::move(code)), message_(std::move(message)),
          details_(std::move(details))
    {
    }

    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }
    const channel::Value& details() const { return details_; }

private:
    std::string code_;
    std::string message_;
    channel::Value details_;
};

// The host does not implement the method that was called.
class MethodMissingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace sorvane::app
