#include "shell/cli/job_request.h"

#include "core/base/conversion_failure.h"
#include "core/engine/conversion_engine.h"
#include "core/engine/native_action.h"
#include "core/files/file_inspector.h"
#include "core/universal/capability_catalog.h"
#include "shell/cli/option_values.h"
#include "shell/cli/runnable_action.h"
#include "shell/cli/usage_error.h"

#include <algorithm>
#include <system_error>

namespace sorvane {

namespace {

namespace fs = std::filesystem;

// The absolute form of a path as given, without "." or ".." parts or a trailing separator.
fs::path absolutePath(const std::string& argument)
{
    std::error_code ignored;
    fs::path result = fs::absolute(argument, ignored);
    if (result.empty())
        return argument;
    result = result.lexically_normal();
    if (!result.has_filename() && result != result.root_path())
        result = result.parent_path();
    return result;
}

void requireInputs(const std::vector<std::string>& paths)
{
    for (const auto& path : paths) {
        std::error_code error;
        if (!fs::exists(fs::status(path, error)))
            throw ConversionFailure::message("The file " + path + " does not exist.");
    }
}

void requireDestination(const std::string& folder)
{
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (!fs::exists(status))
        throw ConversionFailure::message("The output folder " + folder + " does not exist.");
    if (fs::is_regular_file(status))
        throw ConversionFailure::message("The output folder " + folder + " is a file, not a folder.");
    if (!fs::is_directory(status))
        throw ConversionFailure::message("The output folder " + folder + " is not a folder.");
}

// Inspects every input as the engine will, so that a file it refuses is named; a selection of a
// size the engine refuses is left to the engine's own message.
std::vector<FileInfo> inspectInputs(const std::vector<std::string>& paths, const std::vector<fs::path>& inputs)
{
    std::vector<FileInfo> files;
    if (inputs.size() < ConversionEngine::minInputs || inputs.size() > ConversionEngine::maxInputs)
        return files;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        try {
            files.push_back(FileInspector::inspect(inputs[i]));
        } catch (const std::exception& e) {
            throw ConversionFailure::message(paths[i] + ": " + failureDescription(e));
        }
    }
    return files;
}

// The capability of the catalog offered for these files under this id, if any.
std::optional<FileCapability> offeredCapability(const std::string& id, const std::vector<FileInfo>& files)
{
    if (files.empty())
        return std::nullopt;
    std::vector<FileCapability> offer = CapabilityCatalog::formats(files);
    for (auto& tool : CapabilityCatalog::tools(files))
        offer.push_back(std::move(tool));
    auto found = std::find_if(offer.begin(), offer.end(), [&](const FileCapability& c) { return c.id == id; });
    if (found == offer.end())
        return std::nullopt;
    return *found;
}

void setNative(RunRequest& request, const NativeAction& action, const RunArguments& run)
{
    request.job.action = action.id;
    request.job.options = readOptions(run.action, action.options, run.options);
    request.countsPages = action.input == InputKind::pdf;
}

// A catalog capability runs as `universal` with its id and, as the palette sends them, the
// defaults of the fields not given.
void setUniversal(RunRequest& request, const std::string& id, const std::vector<OptionField>& fields,
                  const RunArguments& run)
{
    request.job.action = JobRequest::catalogAction;
    request.job.capabilityID = id;
    request.job.options = readOptions(id, fields, run.options);
    for (const auto& field : fields) {
        if (!request.job.options.contains(field.key) && !field.defaultValue.isNull())
            request.job.options[field.key] = field.defaultValue;
    }
}

} // namespace

RunRequest buildJobRequest(const RunArguments& run, const std::vector<std::string>& paths)
{
    const NativeAction* native = findNativeAction(run.action);
    if (native == nullptr && !isCatalogCapability(run.action))
        throw UsageError("unknown action '" + run.action + "' ('sorvane actions' lists the actions)", "run");

    RunRequest request;
    if (native != nullptr)
        setNative(request, *native, run); // option mistakes are found before any file is read

    requireInputs(paths);
    if (run.destination)
        requireDestination(*run.destination);
    for (const auto& path : paths)
        request.job.inputs.push_back(absolutePath(path));
    if (run.destination)
        request.job.destination = absolutePath(*run.destination);
    const std::vector<FileInfo> files = inspectInputs(paths, request.job.inputs);
    if (native != nullptr)
        return request;

    const std::optional<FileCapability> capability = offeredCapability(run.action, files);
    if (!capability) {
        // Not offered for these files: the engine refuses the job with its own message.
        setUniversal(request, run.action, {}, RunArguments{.action = run.action, .options = {}, .destination = {}});
        return request;
    }
    if (capability->nativeAction) {
        if (const NativeAction* carried = findNativeAction(*capability->nativeAction)) {
            setNative(request, *carried, run);
            return request;
        }
    }
    setUniversal(request, run.action, capability->fields, run);
    return request;
}

} // namespace sorvane
