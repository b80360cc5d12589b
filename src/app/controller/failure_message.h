#pragma once

#include <exception>
#include <string>

namespace sorvane::app {

// The one line the palette shows for a failed host call: the host's message, "Please try
// again." when the host gave none, or "Reopen the palette" for a failure of any other kind.
std::string failureMessage(std::exception_ptr error);

} // namespace sorvane::app
