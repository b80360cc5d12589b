// The desktop-entry writer's escaping: any bytes written as an Exec argument or a string value
// stay on their one line and read back (as the desktop reads them) to the same bytes.
#include "shell/desktop/desktop_entry.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sorvane;
    std::string text(reinterpret_cast<const char*>(data), size);
    // A desktop entry cannot hold a NUL byte, and no path holds one.
    if (text.find('\0') != std::string::npos)
        return 0;
    const std::string exec = desktopExecArgument(text);
    const std::string value = desktopStringValue(text);
    const std::string entry = "[Desktop Entry]\nExec=" + exec + " select %F\nTryExec=" + value + "\n";
    auto group = desktopEntryGroup(entry);
    if (!group || group->size() != 2)
        std::abort();
    if (desktopExecProgram((*group)["Exec"]) != text)
        std::abort();
    desktopEntryGroup(text);
    desktopExecProgram(text);
    return 0;
}
