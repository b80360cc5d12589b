#pragma once

#include "channel/value.h"

#include <exception>
#include <utility>

namespace sorvane::app {

// The end of one host call: the reply value, or the failure that took its place. Reading the
// value of a failed call rethrows the failure, so a reply handler reads it inside its guard.
class CallOutcome {
public:
    static CallOutcome success(channel::Value value) { return CallOutcome(std::move(value), nullptr); }
    static CallOutcome failure(std::exception_ptr error) { return CallOutcome({}, std::move(error)); }

    bool failed() const { return error_ != nullptr; }
    const std::exception_ptr& error() const { return error_; }

    const channel::Value& value() const
    {
        if (error_)
            std::rethrow_exception(error_);
        return value_;
    }

private:
    CallOutcome(channel::Value value, std::exception_ptr error) : value_(std::move(value)), error_(std::move(error)) {}

    channel::Value value_;
    std::exception_ptr error_;
};

} // namespace sorvane::app
