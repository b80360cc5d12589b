#include "core/universal/native_route.h"

#include "core/base/cancellation_token.h"
#include "core/engine/conversion_engine.h"
#include "core/engine/output_placement.h"

namespace sorvane::universal {

std::vector<std::filesystem::path> runNative(const std::string& action,
                                             const std::vector<std::filesystem::path>& inputs,
                                             const std::filesystem::path& folder, const channel::Map& options,
                                             CancellationToken& token)
{
    const NativeAction& native = ConversionEngine::validate(action, inputs, token);
    StagingArea staging(folder);
    ConversionEngine::perform(native, inputs, options, token, {}, staging);
    std::vector<std::filesystem::path> results;
    for (const StagedOutput& output : staging.staged()) {
        token.check();
        // The staged file keeps its UUID name; the link gives it the name the action chose, whose
        // extension the catalog's result checks read.
        results.push_back(promote(output.file, output.name, folder, inputs));
    }
    return results;
}

} // namespace sorvane::universal
