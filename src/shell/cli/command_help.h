#pragma once

#include "shell/cli/invocation.h"

#include <string_view>

namespace sorvane {

// The help of a command (the executable's own for Command::tray), ending with a line feed.
std::string_view helpText(Command command);

// "sorvane 0.1.0".
std::string_view versionText();

} // namespace sorvane
