// Thunar's uca.xml as the user may have it: sorvane's action is merged in and taken out again.
// Either edit is refused with std::runtime_error or gives a file that holds (or no longer holds)
// the action and can itself be edited again.
#include "shell/desktop/thunar_actions.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sorvane;
    const std::string existing(reinterpret_cast<const char*>(data), size);
    const std::string command = "'/opt/my tools/sorvane' select %F";
    try {
        const std::string merged = withThunarAction(existing, command);
        if (merged.find(thunarActionId) == std::string::npos)
            std::abort();
        if (withThunarAction(merged, command) != merged)
            std::abort();
        withoutThunarAction(merged);
    } catch (const std::runtime_error&) {
    }
    try {
        withoutThunarAction(existing);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
