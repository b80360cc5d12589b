/*
 * Builds the map for the end-of-run notification from the finished jobs and their result paths.
 * Jobs are counted by status, one headline is picked, and the body is a line of counts joined by
 * middle dots, followed by the first failure's error text on its own line.
 */
#include "app/controller/finish_notice.h"

#include "app/texts/ui_texts.h"
#include "channel/path_value.h"

#include <algorithm>

namespace sorvane::app {

namespace {

std::size_t countOf(const std::vector<ConversionJob>& jobs, JobStatus status)
{
    return static_cast<std::size_t>(
        std::count_if(jobs.begin(), jobs.end(), [status](const ConversionJob& job) { return job.status == status; }));
}

} // namespace

channel::Map finishNotice(const std::vector<ConversionJob>& jobs, const std::vector<std::string>& outputs)
{
    const std::size_t completed = countOf(jobs, JobStatus::completed);
    const std::size_t failed = countOf(jobs, JobStatus::failed);
    const std::size_t cancelled = countOf(jobs, JobStatus::cancelled);
    // Failure outranks cancellation: a run with one failed and two cancelled jobs gets the failed
    // headline.
    texts::Text headline = failed > 0      ? texts::failedHeadline
                           : cancelled > 0 ? texts::cancelledHeadline
                                           : texts::completedHeadline;
    std::string body;
    // With three outputs, two completed jobs and one failed, the body begins "3 files · 2
    // completed · 1 failed".
    if (!outputs.empty())
        body = std::to_string(outputs.size()) + (outputs.size() == 1 ? " file" : " files") + " \u00B7 ";
    body += std::to_string(completed) + " completed";
    if (failed > 0)
        body += " \u00B7 " + std::to_string(failed) + " failed";
    if (cancelled > 0)
        body += " \u00B7 " + std::to_string(cancelled) + " cancelled";
    body += texts::originalsPreserved;
    // Only a failed job with a non-empty error text qualifies; failed jobs without one add no
    // second line.
    auto failure = std::find_if(jobs.begin(), jobs.end(), [](const ConversionJob& job) {
        return job.status == JobStatus::failed && job.error && !job.error->empty();
    });
    if (failure != jobs.end())
        body += "\n" + *failure->error;
    channel::List paths;
    for (const auto& path : outputs)
        paths.push_back(channel::pathValue(path));
    return {{"summary", std::string(headline)}, {"body", std::move(body)}, {"paths", std::move(paths)}};
}

} // namespace sorvane::app
