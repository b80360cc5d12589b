#pragma once

#include "channel/value.h"

#include <string>

namespace sorvane {

// Permission states and the desktop's settings for them.
class PermissionCoordinator {
public:
    virtual ~PermissionCoordinator() = default;
    virtual channel::Map state() const = 0;
    virtual void open(const std::string& section) = 0;
    // Asks for the accessibility access that file anchoring needs (may prompt the user).
    virtual void requestAccessibility() = 0;
};

} // namespace sorvane
