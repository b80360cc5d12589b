#include "core/base/conversion_failure.h"

#include "core/base/internal_error.h"

#include <system_error>

namespace sorvane {

std::string failureDescription(const std::exception& e)
{
    if (const auto* sys = dynamic_cast<const std::system_error*>(&e)) {
        // std::system_error::what() prefixes the caller's context; the user sees the system's
        // own description of the error.
        return sys->code().message();
    }
    if (dynamic_cast<const InternalError*>(&e) != nullptr)
        return internalErrorText;
    return e.what();
}

} // namespace sorvane
