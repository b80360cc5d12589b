/*
 * Validates a native job, counts its work, runs the action's handler into a staging area and
 * places the staged results in the output folder. run does these steps in a fixed order: it opens
 * an OpenedPdfs scope, validates, resolves the folder, records it, makes the workspace, performs,
 * then places. validate and perform are static and use no settings, so a caller with its own
 * folder and placement can use them without run.
 */
#include "core/engine/conversion_engine.h"

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/base/internal_error.h"
#include "core/engine/engine_job.h"
#include "core/engine/job_request.h"
#include "core/engine/native_action.h"
#include "core/engine/output_placement.h"
#include "core/engine/recent_workspace_folders.h"
#include "core/files/file_inspector.h"
#include "core/files/opened_pdfs.h"
#include "core/platform/pdf_document.h"

namespace sorvane {

namespace {

// The count that every progress report carries (the pages of PDF inputs, or the image files),
// after the action's budget check.
std::int64_t countWork(const NativeAction& action, const std::vector<std::filesystem::path>& inputs)
{
    // The total is built from zero. With PDF inputs the page counts are summed, so PDFs of 3 and 7
    // pages give 10, and each opened document is kept in OpenedPdfs for the rest of the run.
    std::int64_t work = 0;
    if (action.input == InputKind::pdf) {
        for (const auto& input : inputs) {
            OpenedPdf opened = FileInspector::openedPdf(input);
            work += opened.document.pageCount();
            OpenedPdfs::keep(std::move(opened)); // for the action
        }
    } else {
        // Any other input kind counts one unit per file, so 12 images give a total of 12.
        work = static_cast<std::int64_t>(inputs.size());
    }
    // The comparison is strict, so a total equal to workLimit still runs.
    if (work > action.workLimit)
        throw ConversionFailure::message("Use at most 500 pages in a merged PDF and 1,000 pages in other jobs.");
    return work;
}

// How the frame's messages name the files of an input kind.
struct InputNouns {
    const char* one;
    const char* many;
};

InputNouns nounsOf(InputKind kind)
{
    // Every kind other than pdf takes the image nouns.
    return kind == InputKind::pdf ? InputNouns{"PDF", "PDFs"} : InputNouns{"image", "images"};
}

} // namespace

ConversionEngine::ConversionEngine(EngineSettings settings) : settings_(std::move(settings)) {}

const NativeAction& ConversionEngine::validate(const std::string& action,
                                               const std::vector<std::filesystem::path>& inputs,
                                               const CancellationToken& token)
{
    // Catalog jobs go to the catalog's engine (JobEngine routes them); one that reaches the native
    // engine is our bug, not an unavailable action.
    internalErrorIf(action == JobRequest::catalogAction, "a catalog job reached the native engine");
    // Both bounds are inclusive: 1 and 100 files pass, while 0 and 101 fail.
    if (inputs.size() < minInputs || inputs.size() > maxInputs)
        throw ConversionFailure::message("Choose 1–100 files.");
    // Cancellation is checked before inspection, which reads every input.
    token.check();

    std::vector<FileInfo> files;
    files.reserve(inputs.size());
    // Every input is inspected before the action is looked up, so an inspection failure is thrown
    // before "unavailable".
    for (const auto& input : inputs)
        files.push_back(FileInspector::inspect(input));

    const NativeAction* native = findNativeAction(action);
    if (native == nullptr)
        throw ConversionFailure::message("This action is unavailable.");
    const InputNouns nouns = nounsOf(native->input);
    for (const FileInfo& file : files) {
        // One file of the wrong kind fails the whole job, for example a single image among PDFs.
        if (file.kind != inputKindName(native->input))
            throw ConversionFailure::message(std::string("All selected files must be ") + nouns.many +
                                             " for this action.");
    }
    if (native->singleInput && inputs.size() != 1)
        throw ConversionFailure::message(std::string("Select one ") + nouns.one + " for this action.");
    // The action's own check runs last, only once the count and the kinds have passed.
    if (native->check != nullptr)
        native->check(inputs);
    return *native;
}

void ConversionEngine::perform(const NativeAction& action, const std::vector<std::filesystem::path>& inputs,
                               const channel::Map& options, CancellationToken& token, const ProgressCallback& progress,
                               StagingArea& staging, const ActivityCallback& activity)
{
    // The job refers to every argument without owning it, so it must not outlive this call.
    // activity is passed by address because the field is a pointer that may be null.
    EngineJob job{action, inputs, options, token, progress, staging, &activity};
    // The total is set before the handler runs, so every advance reports against it. A total over
    // the budget throws here, before any work is done.
    job.total = countWork(action, inputs);
    internalErrorIf(action.run == nullptr, "the native action " + action.id + " has no handler");
    action.run(job);
}

std::vector<std::filesystem::path>
ConversionEngine::run(const std::string& action, const std::vector<std::filesystem::path>& inputs,
                      const std::optional<std::filesystem::path>& destination, const channel::Map& options,
                      CancellationToken& token, const ProgressCallback& progress, const ActivityCallback& activity)
{
    // The inputs are parsed once: inspection hands each PDF on to the steps that follow.
    const OpenedPdfs::Scope handingOn;
    const NativeAction& native = validate(action, inputs, token);
    // validate has already rejected an empty list, so front() exists.
    const std::filesystem::path folder = resolveOutputFolder(destination, inputs.front());
    // The folder is recorded before the workspace is made in it.
    RecentWorkspaceFolders(settings_.recentFolders).remember(folder);
    JobWorkspace workspace(folder, settings_.outputBudget);
    perform(native, inputs, options, token, progress, workspace, activity);
    // Placement takes the staged results in staging order, and the returned paths keep that order.
    return placeAll(workspace.staged(), folder, inputs, token, settings_.placed);
}

} // namespace sorvane
