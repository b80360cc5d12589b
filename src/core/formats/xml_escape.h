#pragma once

#include <string>
#include <string_view>

namespace sorvane::UniversalFormats {

// Escapes a UTF-8 text for XML character data and attribute values. Walking user-perceived
// characters, it keeps LF and tab, drops every other character holding a code point below
// U+0020 (so CR and CR LF disappear) and U+FFFE and U+FFFF, which XML does not allow; invalid
// UTF-8 becomes U+FFFD. Then &, <, > and " are written as entities; apostrophes stay.
std::string xml(std::string_view text);

} // namespace sorvane::UniversalFormats
