/*
 * Lists what `sorvane run --action` can run, as RunnableAction rows taken from the native actions
 * and from the capability catalog. catalogRowsOf learns each capability's file counts by asking
 * the catalog with a stand-alone file of one kind, once for one file and once for two.
 * runnableActionsFor asks the catalog with the real files and keeps each capability's requirement.
 * isCatalogCapability searches the same rows that allRunnableActions lists.
 */
#include "shell/cli/runnable_action.h"

#include "core/engine/conversion_engine.h"
#include "core/engine/native_action.h"
#include "core/universal/capability_catalog.h"

#include <algorithm>

namespace sorvane {

namespace {

constexpr int maxFiles = ConversionEngine::maxInputs;

RunnableAction nativeRow(const NativeAction& action)
{
    RunnableAction row;
    row.id = action.id;
    row.native = true;
    row.input = std::string(inputKindName(action.input));
    // A native action that takes one input is capped at one file, and the others at the engine's
    // input limit.
    row.maxFiles = action.singleInput ? 1 : maxFiles;
    row.fields = action.options;
    return row;
}

RunnableAction catalogRow(const FileCapability& capability, const std::string& kind)
{
    RunnableAction row;
    row.id = capability.id;
    row.title = capability.title;
    row.input = kind;
    row.runs = capability.nativeAction;
    // A capability carried out by a native action takes that action's options.
    const NativeAction* native = capability.nativeAction ? findNativeAction(*capability.nativeAction) : nullptr;
    row.fields = native != nullptr ? native->options : capability.fields;
    // Rows not run by a native single-input action keep the struct's default minimum and maximum
    // counts.
    if (native != nullptr && native->singleInput)
        row.maxFiles = 1;
    return row;
}

// Formats apply to any number of files; a tool offered only for one file, or only for several,
// takes that many.
std::vector<RunnableAction> catalogRowsOf(const std::string& kind)
{
    // A placeholder file of the given kind, so that the catalog's offers depend on the kind alone.
    const FileInfo file{.url = "file", .kind = kind, .detail = ""};
    std::vector<RunnableAction> rows;
    for (const auto& capability : CapabilityCatalog::formats({file}))
        rows.push_back(catalogRow(capability, kind));
    const auto one = CapabilityCatalog::tools({file});
    const auto several = CapabilityCatalog::tools({file, file});
    const auto offered = [](const std::vector<FileCapability>& list, const std::string& id) {
        return std::any_of(list.begin(), list.end(), [&](const FileCapability& c) { return c.id == id; });
    };
    for (const auto& capability : one) {
        RunnableAction row = catalogRow(capability, kind);
        // A tool offered for one file but not for two takes exactly one file.
        if (!offered(several, capability.id))
            row.maxFiles = 1;
        rows.push_back(std::move(row));
    }
    for (const auto& capability : several) {
        // Tools offered for both counts already have their row from the loop above, so only tools
        // for several files alone are added here, with a minimum of two.
        if (offered(one, capability.id))
            continue;
        RunnableAction row = catalogRow(capability, kind);
        row.minFiles = 2;
        rows.push_back(std::move(row));
    }
    return rows;
}

bool fitsNative(const NativeAction& action, const std::vector<FileInfo>& files)
{
    // An empty list fits no native action. Otherwise the count must be within the action's limit,
    // and every file must be of the action's input kind.
    if (files.empty() || files.size() > static_cast<std::size_t>(action.singleInput ? 1 : maxFiles))
        return false;
    return std::all_of(files.begin(), files.end(),
                       [&](const FileInfo& file) { return file.kind == inputKindName(action.input); });
}

} // namespace

std::vector<RunnableAction> allRunnableActions()
{
    std::vector<RunnableAction> rows;
    for (const NativeAction& action : nativeActions())
        rows.push_back(nativeRow(action));
    for (const std::string& kind : CapabilityCatalog::kinds()) {
        auto catalog = catalogRowsOf(kind);
        rows.insert(rows.end(), std::make_move_iterator(catalog.begin()), std::make_move_iterator(catalog.end()));
    }
    return rows;
}

std::vector<RunnableAction> runnableActionsFor(const std::vector<FileInfo>& files)
{
    std::vector<RunnableAction> rows;
    for (const NativeAction& action : nativeActions()) {
        if (fitsNative(action, files)) {
            RunnableAction row = nativeRow(action);
            row.availabilityKnown = true;
            rows.push_back(std::move(row));
        }
    }
    // With no files the catalog is not asked, so only native rows that fit could be returned, and
    // fitsNative refuses an empty list.
    if (files.empty())
        return rows;
    std::vector<FileCapability> offer = CapabilityCatalog::formats(files);
    for (auto& tool : CapabilityCatalog::tools(files))
        offer.push_back(std::move(tool));
    for (const auto& capability : offer) {
        // Every catalog row is labelled with the first file's kind, even when the files are of
        // mixed kinds.
        RunnableAction row = catalogRow(capability, files.front().kind);
        row.availabilityKnown = true;
        // Capabilities that cannot run on these files are still listed, with the reason copied
        // from the catalog.
        row.requirement = capability.requirement;
        rows.push_back(std::move(row));
    }
    return rows;
}

bool isCatalogCapability(const std::string& id)
{
    // The prefix test answers most ids without building every kind's rows.
    if (!id.starts_with("convert.") && !id.starts_with("tool."))
        return false;
    for (const std::string& kind : CapabilityCatalog::kinds()) {
        for (const auto& row : catalogRowsOf(kind)) {
            if (row.id == id)
                return true;
        }
    }
    return false;
}

} // namespace sorvane
