#pragma once

#include <memory>

namespace sorvane {

// The tray application: the palette window, the bridge and its services, the tray icon and the
// instance socket. Returns the process exit code.
int runTrayApplication(int argc, char** argv);

} // namespace sorvane
