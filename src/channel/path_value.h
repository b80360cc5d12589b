#pragma once

#include "channel/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace sorvane::channel {

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, and no sequence cut short at the end.
bool isValidUtf8(std::string_view bytes);

// A file path on the wire. A path is bytes; one that is valid UTF-8 goes as text (what every peer
// reads), any other as a byte buffer, so that no byte is lost or replaced on the way.
Value pathValue(const std::string& path);
// The bytes as text to show: each byte that is not part of valid UTF-8 becomes U+FFFD.
std::string displayText(std::string_view bytes);
// The path a value carries (text or bytes); nothing for a value of another kind.
std::optional<std::string> pathOf(const Value& value);
std::optional<std::string> pathArg(const Value& args, std::string_view key);

} // namespace sorvane::channel
