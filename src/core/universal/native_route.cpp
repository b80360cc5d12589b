#include "core/universal/native_route.h"

#include "core/base/cancellation_token.h"
#include "core/engine/conversion_engine.h"
#include "core/engine/engine_job.h"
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
    // The action names its results after its first input, which here may be a file of the
    // workspace ("document-page-1.png" from a rendered document.pdf): "result" takes that name's
    // place, so that the catalog job names the result after its own input.
    const std::string stem = stemOf(inputs.front());
    for (const StagedOutput& output : staging.staged()) {
        token.check();
        std::string name = output.name;
        if (name.starts_with(stem))
            name = "result" + name.substr(stem.size());
        // The staged file keeps its UUID name; the link gives it the result's name, whose
        // extension the catalog's result checks read.
        results.push_back(promote(output.file, name, folder, inputs));
    }
    return results;
}

} // namespace sorvane::universal
