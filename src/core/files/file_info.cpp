#include "core/files/file_info.h"

namespace sorvane {

channel::Map FileInfo::json() const
{
    return {
        {"path", url.string()},
        {"name", url.filename().string()},
        {"kind", kind},
        {"detail", detail},
    };
}

} // namespace sorvane
