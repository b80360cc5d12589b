#include "core/base/conversion_failure.h"

#include <system_error>

namespace sorvane {

std::string failureDescription(const std::exception& e)
{
    if (const auto* sys = dynamic_cast<const std::system_error*>(&e)) {
        // std::system_error::what() prefixes the caller's context; the user sees the system's
        // own description of the error.
        return sys->code().message();
    }
    return e.what();
}

} // namespace sorvane
