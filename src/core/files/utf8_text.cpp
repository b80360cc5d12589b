/*
 * Forwards the well-formedness check to the channel layer's UTF-8 validator.
 */
#include "core/files/utf8_text.h"

#include "channel/path_value.h"

namespace sorvane {

bool isValidUtf8(std::string_view bytes)
{
    return channel::isValidUtf8(bytes);
}

} // namespace sorvane
