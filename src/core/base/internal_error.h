#pragma once

#include <stdexcept>
#include <string>

namespace sorvane {

// A condition that only a mistake in sorvane itself can bring about, never a file, an option or
// the system: a table row without its handler, an option read that its action does not declare.
// A type of its own, so that nothing takes it for a ConversionFailure; its text is for developers,
// and the user is shown failureDescription()'s generic text instead.
class InternalError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Throws InternalError naming `what` when `condition` holds.
inline void internalErrorIf(bool condition, const std::string& what)
{
    if (condition) [[unlikely]]
        throw InternalError("internal error: " + what);
}

} // namespace sorvane
