#pragma once

#include "channel/value.h"
#include "shell/cli/action_field.h"
#include "shell/cli/invocation.h"

#include <string>
#include <vector>

namespace sorvane {

// The job options for `--option KEY=VALUE` arguments, read against the fields the action declares:
// integers and numbers within their bounds, true or false, text kept as written, and page numbers
// counted from 1 turned into the engine's zero-based indexes (pages=3,1 gives [2, 0]; rotations=1:90
// gives {"0": 90}). Throws UsageError naming the key and the expected kind for an undeclared key
// or a value that does not fit. `action` names the action in those messages.
channel::Map readOptions(const std::string& action, const std::vector<OptionField>& fields,
                         const std::vector<OptionArgument>& given);

// What a value of the field must look like, as the messages say it ("a number from 0 to 1",
// "an integer from 16 to 16384").
std::string expectedValue(const OptionField& field);

} // namespace sorvane
