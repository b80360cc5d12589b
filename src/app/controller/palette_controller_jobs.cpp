// The job queue of PaletteController: one "startJob" at a time, advanced by "jobCompleted".
#include "app/controller/palette_controller.h"

#include "app/bridge/mac_bridge.h"
#include "app/controller/failure_message.h"
#include "app/controller/finish_notice.h"
#include "app/models/model_type_error.h"
#include "app/models/value_reading.h"
#include "app/registry/action_registry.h"
#include "app/texts/ui_texts.h"
#include "channel/bridge_protocol.h"
#include "channel/path_value.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

namespace sorvane::app {

using channel::List;
using channel::Map;
using channel::Value;
namespace method = channel::bridge::method;

namespace {

// Job ids join these microseconds with the ever-rising jobCounter_, as
// "job-<microseconds>-<counter>", so jobs made in the same microsecond, or in separate runs, still
// get different ids.
std::int64_t microsecondsSinceEpoch()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Anything but the text "completed" or "cancelled" counts as a failure, including a missing
// status, a non-text value or an unknown word, so an odd report never leaves a job looking
// successful.
JobStatus statusFromText(const Value& status)
{
    if (status.isText() && status.asText() == "completed")
        return JobStatus::completed;
    if (status.isText() && status.asText() == "cancelled")
        return JobStatus::cancelled;
    return JobStatus::failed;
}

} // namespace

// The pointer goes into jobs_ and holds only until jobs_ is replaced, as start does.
ConversionJob* PaletteController::findJob(const std::string& id)
{
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [&id](const ConversionJob& job) { return job.id == id; });
    return it == jobs_.end() ? nullptr : &*it;
}

void PaletteController::start()
{
    // A second start while busy(), or before an action is chosen, does nothing.
    if (busy() || !action_)
        return;
    if (action_->id == registry::editPdfId) {
        // For the PDF editor, the page order and turns travel to the host inside the options, as
        // "pages" (a list) and "rotations" (page-number text to degrees), so it gets the edit
        // through the same map as any action.
        List pages(pageOrder_.begin(), pageOrder_.end());
        Map rotations;
        for (const auto& [page, degrees] : rotations_)
            rotations[page] = degrees;
        options_["pages"] = std::move(pages);
        options_["rotations"] = std::move(rotations);
        // Saved: the edits so far are the new document's, and are no longer taken back.
        pageHistory_.clear();
    }
    // What runs now is what the action starts with next time.
    if (auto rules = optionRules(*action_, selectedCapability_); !rules.empty())
        memory_.remember(optionsName(*action_, selectedCapability_), options_, rules);
    // A combining action gets one job holding the whole selection; any other gets one job per
    // file. For example, three files make three jobs. With no files, a non-combining action makes
    // no jobs, so next() finishes at once.
    std::vector<std::vector<SelectedFile>> groups;
    if (action_->combinesSelection)
        groups.push_back(files_);
    else
        for (const auto& file : files_)
            groups.push_back({file});

    std::vector<ConversionJob> jobs;
    for (auto& group : groups) {
        ConversionJob job;
        job.id = "job-" + std::to_string(microsecondsSinceEpoch()) + "-" + std::to_string(jobCounter_++);
        job.action = action_->id;
        job.inputs = std::move(group);
        jobs.push_back(std::move(job));
    }
    // The previous run's jobs are dropped whole. The trash note and the trashed set describe their
    // results, so they are cleared with them.
    jobs_ = std::move(jobs);
    stage_ = PaletteStage::working;
    message_.clear();
    trashNote_.clear();
    trashed_.clear();
    cancelRequested_ = false;
    // The screen first shows the working stage with every job queued; next() then marks one
    // running.
    notifyListeners();
    next();
}

void PaletteController::next()
{
    // At most one job runs at a time. next() is called again after each completion or start
    // failure, so it returns here while a job is still running.
    if (std::any_of(jobs_.begin(), jobs_.end(), [](const ConversionJob& j) { return j.status == JobStatus::running; }))
        return;
    auto queued =
        std::find_if(jobs_.begin(), jobs_.end(), [](const ConversionJob& j) { return j.status == JobStatus::queued; });
    // No queued job is left, so every job has completed, failed or been cancelled, and the queue
    // ends.
    if (queued == jobs_.end()) {
        stage_ = PaletteStage::finished;
        notifyListeners();
        // Not awaited: the host tells of the end only while the palette is hidden.
        bridge_.call(method::jobsFinished, finishNotice(jobs_, outputs()));
        if (openAfter_ && !outputs().empty())
            outputAction(method::open);
        return;
    }
    // The job is marked running before the host call, so a re-entrant next() sees it and does not
    // start a second one.
    queued->status = JobStatus::running;
    std::string jobId = queued->id;
    List inputs;
    for (const auto& file : queued->inputs)
        inputs.push_back(channel::pathValue(file.path));
    // When no destination is set, the value is null. Every job of a run sends the same options_.
    Map arguments{
        {"id", jobId},
        {"action", queued->action},
        {"inputs", std::move(inputs)},
        {"destination", destination_ ? Value(*destination_) : Value()},
        {"options", options_},
    };
    notifyListeners();
    // The QPointer drops a reply that arrives after the controller is destroyed. The job id is
    // copied because the iterator may point elsewhere by then.
    QPointer<PaletteController> self(this);
    bridge_.call(method::startJob, std::move(arguments), [self, jobId](CallOutcome outcome) {
        // The host answers at once and reports the job itself through events.
        if (self && outcome.failed())
            self->startJobFailed(jobId, outcome.error());
    });
}

void PaletteController::startJobFailed(const std::string& jobId, std::exception_ptr error)
{
    ConversionJob* job = findJob(jobId);
    // A failure for a job that is gone, or no longer running (already ended by an event, or
    // replaced by a new start), is ignored.
    if (!job || job->status != JobStatus::running)
        return;
    job->status = JobStatus::failed;
    job->error = failureMessage(std::move(error));
    notifyListeners();
    // The other queued jobs are still tried.
    next();
}

void PaletteController::cancel()
{
    // Only queued jobs are cancelled here; the running one is left for the host to report.
    cancelRequested_ = true;
    for (auto& job : jobs_)
        if (job.status == JobStatus::queued)
            job.status = JobStatus::cancelled;
    notifyListeners();
    // The host stops the running job and reports it as cancelled, which ends the queue.
    safely(method::cancelJob, std::nullopt);
}

bool PaletteController::canReturnToOptions() const
{
    return stage_ == PaletteStage::finished && action_ &&
           std::any_of(jobs_.begin(), jobs_.end(),
                       [](const ConversionJob& j) { return j.status == JobStatus::failed; });
}

void PaletteController::returnToOptions()
{
    if (!canReturnToOptions())
        return;
    // The options and page order are still as they were run. The page history, however, was
    // cleared by start, so there is nothing to undo.
    stage_ = action_->id == registry::editPdfId ? PaletteStage::editor : PaletteStage::detail;
    message_.clear();
    notifyListeners();
}

void PaletteController::outputAction(std::string_view kind)
{
    List paths;
    for (auto& path : outputs())
        paths.push_back(channel::pathValue(path));
    safely(kind, Map{{"paths", std::move(paths)}});
}

namespace {

// "a.png, b.png." from paths in the channel's path form.
std::string fileNames(const Value& paths)
{
    // For example, paths ending in a.png and b.png give "a.png, b.png."; an empty or non-list
    // value gives "." alone. Items that are not paths are skipped.
    std::string out;
    if (paths.isList())
        for (const Value& item : paths.asList())
            if (auto path = channel::pathOf(item))
                out += (out.empty() ? "" : ", ") + std::filesystem::path(*path).filename().string();
    return out + ".";
}

} // namespace

void PaletteController::moveResultsToTrash()
{
    // Only jobs that placed results are sent, by id; the host decides path by path.
    List ids;
    for (const auto& job : jobs_)
        if (!job.outputs.empty())
            ids.push_back(job.id);
    safely(method::trashResults, Map{{"ids", std::move(ids)}}, [this](const Value& reply) {
        // A throw while reading the reply ends in safely's guard before trashNote_ is set, so the
        // old note stays.
        const std::int64_t moved = reading::requireInt(reply, "moved");
        std::set<std::string> left;
        // Paths the host lists as "changed" or "failed" are kept. Every other current output is
        // counted as trashed.
        for (const char* key : {"changed", "failed"})
            if (reply[key].isList())
                for (const Value& item : reply[key].asList())
                    if (auto path = channel::pathOf(item))
                        left.insert(*path);
        // What went to the trash is no longer a result to show, open or move.
        for (const std::string& path : outputs())
            if (!left.contains(path))
                trashed_.insert(path);
        std::string text;
        // For example, moved 3 gives "Moved 3" followed by movedToTrash. With moved 0 and one
        // changed file, the text starts with leftChanged and has no leading space.
        if (moved == 1)
            text = std::string(texts::movedOneToTrash);
        else if (moved > 1)
            text = "Moved " + std::to_string(moved) + std::string(texts::movedToTrash);
        if (reply["changed"].isList() && !reply["changed"].asList().empty())
            text += (text.empty() ? "" : " ") + std::string(texts::leftChanged) + fileNames(reply["changed"]);
        if (reply["failed"].isList() && !reply["failed"].asList().empty())
            text += (text.empty() ? "" : " ") + std::string(texts::notMovedToTrash) + fileNames(reply["failed"]);
        trashNote_ = text;
    });
}

void PaletteController::applyProgress(const Map& event)
{
    const Value payload(event);
    const Value& id = payload["id"];
    // Both counts are read before the loop, so a malformed event throws before any job changes.
    // Unlike activity, progress is applied whatever the job's status.
    std::int64_t completed = reading::requireInt(payload, "completed");
    std::int64_t total = reading::requireInt(payload, "total");
    for (auto& job : jobs_) {
        if (id.isText() && job.id == id.asText()) {
            job.completed = completed;
            job.total = total;
        }
    }
}

void PaletteController::applyActivity(const Map& event)
{
    const Value payload(event);
    const Value& id = payload["id"];
    const std::int64_t item = reading::requireInt(payload, "item");
    const std::int64_t items = reading::requireInt(payload, "items");
    const std::string name = reading::requirePath(payload["name"], "name");
    std::optional<double> fraction;
    // The fraction is clamped to 0..1; for example, 1.7 becomes 1.0 and an int 2 becomes 1.0. When
    // it is missing or of another type, it stays empty.
    if (const Value& given = payload["fraction"]; given.isDouble())
        fraction = std::clamp(given.asDouble(), 0.0, 1.0);
    else if (given.isInt())
        fraction = std::clamp(static_cast<double>(given.asInt()), 0.0, 1.0);
    for (auto& job : jobs_) {
        // Only a running job has something in work; a late report changes nothing after its end.
        if (!id.isText() || job.id != id.asText() || job.status != JobStatus::running)
            continue;
        job.activityItem = item;
        job.activityItems = items;
        job.activityName = name;
        job.activityFraction = fraction;
    }
}

void PaletteController::revealOutput(const std::string& path)
{
    // The single path is sent in a one-item list under "paths", the same shape outputAction sends.
    safely(method::reveal, Map{{"paths", List{channel::pathValue(path)}}});
}

void PaletteController::applyCompletion(const Map& event)
{
    const Value payload(event);
    const Value& id = payload["id"];
    // Read every field before touching a job, so that a malformed event changes nothing.
    JobStatus status = statusFromText(payload["status"]);
    std::vector<std::string> outputs;
    // Each output must read as a path, so one bad item throws before any job changes.
    for (const auto& item : reading::listOrEmpty(payload["outputs"], "outputs"))
        outputs.push_back(reading::requirePath(item, "output"));
    std::optional<std::string> error = reading::optionalText(payload, "error");
    std::optional<double> seconds;
    const Value& time = payload["seconds"];
    // An int counts as whole seconds and null leaves the time empty; any other type throws.
    if (time.isDouble())
        seconds = time.asDouble();
    else if (time.isInt())
        seconds = static_cast<double>(time.asInt());
    else if (!time.isNull())
        throw ModelTypeError("seconds is not a number");

    bool matched = false;
    for (auto& job : jobs_) {
        if (!id.isText() || job.id != id.asText())
            continue;
        matched = true;
        job.status = status;
        job.outputs = outputs;
        job.error = error;
        job.seconds = seconds;
    }
    // A report about no job of this queue (a late one from an earlier run) must not end the
    // current queue or move the screen.
    if (matched)
        next();
}

} // namespace sorvane::app
