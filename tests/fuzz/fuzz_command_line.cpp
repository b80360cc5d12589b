// The command line: arguments (NUL-separated in the input) go through the subcommand parser, and
// `run`'s options are read against every native action's declared fields. Anything but a parse or
// a UsageError is a fault.
#include "core/engine/native_action.h"
#include "shell/cli/action_field.h"
#include "shell/cli/invocation.h"
#include "shell/cli/option_values.h"
#include "shell/cli/usage_error.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sorvane;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    Invocation invocation;
    try {
        invocation = parseInvocation(arguments);
    } catch (const UsageError&) {
        return 0;
    }
    if (invocation.command != Command::run || invocation.help)
        return 0;
    if (invocation.paths.empty() || invocation.run.action.empty())
        std::abort();
    for (const NativeAction& action : nativeActions()) {
        try {
            channel::Map options = readOptions(action.id, action.options, invocation.run.options);
            for (const auto& [key, value] : options)
                if (!action.option(key))
                    std::abort();
        } catch (const UsageError&) {
        }
    }
    return 0;
}
