/*
 * Builds the wire map of one inspected file; its path and display name both come from the stored
 * path.
 */
#include "core/files/file_info.h"

#include "channel/path_value.h"

namespace sorvane {

channel::Map FileInfo::json() const
{
    return {
        {"path", channel::pathValue(url.string())},
        {"name", channel::displayText(url.filename().string())},
        {"kind", kind},
        {"detail", detail},
    };
}

} // namespace sorvane
