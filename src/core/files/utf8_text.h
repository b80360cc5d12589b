#pragma once

#include <string_view>

namespace sorvane {

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, and no sequence cut short at the end.
bool isValidUtf8(std::string_view bytes);

} // namespace sorvane
