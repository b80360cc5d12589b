#include "core/universal/media_operations.h"

#include "core/base/cancellation_token.h"
#include "core/base/conversion_failure.h"
#include "core/base/job_activity.h"
#include "core/tools/local_toolchain.h"
#include "core/universal/checks_ahead.h"
#include "core/universal/media_progress.h"
#include "core/universal/option_fields.h"
#include "core/universal/option_readers.h"
#include "core/universal/result_checks.h"
#include "core/universal/result_placement.h"
#include "core/universal/text_files.h"
#include "core/universal/tool_operations.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace sorvane::universal {
namespace {

constexpr const char* tooManyImagesText = "Choose at most 25 images for a collage.";
constexpr const char* tooFewVideosText = "Choose at least two videos.";
constexpr const char* unavailableText = "This combined operation is unavailable.";

MediaFacts probedFacts(const std::filesystem::path& file, const std::filesystem::path& workspace,
                       CancellationToken& token)
{
    return mediaFacts(probe(file, workspace, token));
}

// How long the output of a media command will play: the input's length, cut by trim and changed
// by speed. 0 when unknown or when the output is a still image.
double expectedSeconds(const MediaFacts& facts, const std::optional<std::string>& tool, const channel::Map& options)
{
    if (!facts.duration || tool == "snapshot" || tool == "visualize")
        return 0;
    double seconds = *facts.duration;
    if (tool == "trim")
        seconds = std::min(seconds, number(options, fields::end)) - number(options, fields::start);
    if (tool == "speed")
        seconds /= number(options, fields::speed);
    return std::max(seconds, 0.0);
}

// Lets an encode whose length is known report how far it has come, when someone listens.
void followProgress(ToolInvocation& invocation, double seconds)
{
    if (!UnitProgress::listening() || seconds <= 0 || invocation.tool != "ffmpeg")
        return;
    const std::vector<std::string> report = progressArguments();
    invocation.arguments.insert(invocation.arguments.begin(), report.begin(), report.end());
    invocation.outputWatcher = [progress = std::make_shared<MediaProgress>(seconds)](std::string_view written) {
        if (const std::optional<double> fraction = progress->feed(written))
            UnitProgress::report(*fraction);
    };
}

// What the encode assumes before the probe has answered: the input has sound, and nothing is known
// of its frame or length. A command line built from it that differs from the one built from the
// probe's answer is run again.
MediaFacts assumedFacts()
{
    MediaFacts facts;
    facts.hasAudio = true;
    return facts;
}

// The probe of the input on a second thread while the encode runs on the job's thread, for a
// command line that the probe's answer is not expected to change. The encode runs under a token of
// its own, which the second thread sets when the job is cancelled, when the probe fails and when
// its answer calls for another command line (or for a failure); the probe runs under the job's
// token. Whatever ends the encode, the job thread then decides as the serial order would: the
// probe's failure first, then the checks of the command line built from its answer.
class ProbeBesideEncode {
public:
    ProbeBesideEncode(const std::filesystem::path& input, const std::filesystem::path& workspace,
                      const std::function<bool(const MediaFacts&)>& agrees, CancellationToken& jobToken)
        : jobToken_(jobToken), thread_([this, input, workspace, agrees] { work(input, workspace, agrees); })
    {
    }
    ~ProbeBesideEncode() { finishEncode(); }
    ProbeBesideEncode(const ProbeBesideEncode&) = delete;
    ProbeBesideEncode& operator=(const ProbeBesideEncode&) = delete;

    CancellationToken& encodeToken() { return encodeToken_; }

    // Called once the encode has ended; waits for the probe and passes its failure on.
    MediaFacts facts()
    {
        finishEncode();
        if (probeFailure_)
            std::rethrow_exception(probeFailure_);
        return facts_;
    }

private:
    void work(const std::filesystem::path& input, const std::filesystem::path& workspace,
              const std::function<bool(const MediaFacts&)>& agrees)
    {
        LocalToolchain::yieldToTheMainTool();
        try {
            facts_ = probedFacts(input, workspace, jobToken_);
            if (!agrees(facts_))
                encodeToken_.cancel();
        } catch (...) {
            probeFailure_ = std::current_exception();
            encodeToken_.cancel();
        }
        // Passes a cancellation of the job on to the encode until the encode has ended.
        std::unique_lock lock(mutex_);
        while (!encodeEnded_) {
            if (jobToken_.isCancelled()) {
                encodeToken_.cancel();
                break;
            }
            ended_.wait_for(lock, LocalToolchain::pollInterval * std::chrono::seconds(1));
        }
    }

    void finishEncode()
    {
        {
            const std::lock_guard lock(mutex_);
            encodeEnded_ = true;
        }
        ended_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    CancellationToken& jobToken_;
    CancellationToken encodeToken_;
    MediaFacts facts_;
    std::exception_ptr probeFailure_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool encodeEnded_ = false;
    std::thread thread_; // last: starts once everything it uses exists
};

} // namespace

void media(const FileInfo& file, const std::string& target, const std::optional<std::string>& tool,
           const std::filesystem::path& output, const channel::Map& options, const std::filesystem::path& workspace,
           CancellationToken& token)
{
    // The result's check starts now and waits, loaded, for the result to be final.
    if (ChecksAhead* checks = ChecksAhead::current())
        checks->start(output);
    ToolPaths names(workspace);
    const MediaRequest request{names(file.url), target, tool, names(output)};
    // The probe and the encode are started together when the encode does not wait for the probe:
    // nobody follows its progress (which needs the input's length), and the command line can be
    // built before the probe answers (its option checks pass, and it does not need the frame).
    std::optional<ToolInvocation> early;
    if (!UnitProgress::listening()) {
        try {
            early = mediaInvocation(request, assumedFacts(), options);
        } catch (const ConversionFailure&) {
            // Checked again after the probe, in the serial order, where its failure belongs.
        }
    }
    if (!early) {
        const MediaFacts facts = probedFacts(file.url, workspace, token);
        ToolInvocation invocation = mediaInvocation(request, facts, options);
        followProgress(invocation, expectedSeconds(facts, tool, options));
        execute(std::move(invocation), names, token);
        return;
    }

    const auto agrees = [&request, &options, &early](const MediaFacts& facts) {
        try {
            return mediaInvocation(request, facts, options).arguments == early->arguments;
        } catch (const ConversionFailure&) {
            return false;
        }
    };
    ProbeBesideEncode probe(file.url, workspace, agrees, token);
    std::exception_ptr encodeFailure;
    try {
        execute(*early, names, probe.encodeToken());
    } catch (...) {
        encodeFailure = std::current_exception();
    }
    try {
        const ToolInvocation invocation = mediaInvocation(request, probe.facts(), options);
        if (invocation.arguments != early->arguments) {
            token.check();
            execute(invocation, names, token);
            return;
        }
        token.check();
        if (encodeFailure)
            std::rethrow_exception(encodeFailure);
    } catch (...) {
        // What a stopped encode wrote is no result.
        std::error_code ignored;
        std::filesystem::remove(output, ignored);
        throw;
    }
}

std::vector<std::filesystem::path> mediaTool(const FileInfo& file, const std::string& toolID,
                                             const std::string& extension, const std::filesystem::path& workspace,
                                             const channel::Map& options, CancellationToken& token)
{
    if (toolID == "split")
        return split(file, workspace, options, token);
    std::filesystem::path output = toolOutput(workspace, toolID, extension);
    media(file, extension, toolID, output, options, workspace, token);
    return {output};
}

std::vector<std::filesystem::path> split(const FileInfo& file, const std::filesystem::path& workspace,
                                         const channel::Map& options, CancellationToken& token)
{
    std::filesystem::path segments = workspace / "segments";
    std::filesystem::create_directory(segments);
    ToolPaths names(workspace);
    execute(splitInvocation(names(file.url), names(segments), options), names, token);
    std::vector<std::filesystem::path> results;
    for (const auto& entry : std::filesystem::directory_iterator(segments))
        results.push_back(entry.path());
    std::stable_sort(results.begin(), results.end(),
                     [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    return results;
}

std::vector<std::filesystem::path> combined(const std::vector<FileInfo>& files, const std::string& toolID,
                                            const std::filesystem::path& workspace, const channel::Map&,
                                            CancellationToken& token)
{
    if (toolID == "create_pdf")
        return createPdf(files, workspace, token);
    if (toolID == "collage")
        return collage(files, workspace, token);
    if (toolID == "join")
        return join(files, workspace, token);
    throw ConversionFailure::message(unavailableText);
}

std::vector<std::filesystem::path> collage(const std::vector<FileInfo>& files, const std::filesystem::path& workspace,
                                           CancellationToken& token)
{
    if (files.size() > maxCollageImages)
        throw ConversionFailure::message(tooManyImagesText);
    std::vector<std::filesystem::path> images;
    for (const FileInfo& file : files)
        images.push_back(normalizedImage(file.url, workspace, token));
    std::filesystem::path output = toolOutput(workspace, "collage", "png");
    ToolPaths names(workspace);
    for (auto& image : images)
        image = names(image);
    execute(collageInvocation(images, names(output)), names, token);
    return {output};
}

std::vector<std::filesystem::path> join(const std::vector<FileInfo>& files, const std::filesystem::path& workspace,
                                        CancellationToken& token)
{
    if (files.size() < 2)
        throw ConversionFailure::message(tooFewVideosText);
    MediaFacts first = probedFacts(files.front().url, workspace, token);
    FrameSize frame = joinFrame(first);
    std::vector<std::string> clips;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The first video was probed for the frame already; its answer does not change.
        MediaFacts facts = i == 0 ? first : probedFacts(files[i].url, workspace, token);
        std::string clip = "clip-" + std::to_string(i) + ".mp4";
        ToolPaths names(workspace);
        execute(joinClipInvocation(names(files[i].url), names(workspace / clip), frame, facts.hasAudio), names, token);
        clips.push_back(clip);
    }
    std::filesystem::path list = workspace / "join.txt";
    writeText(list, joinList(clips));
    std::filesystem::path output = toolOutput(workspace, "join", "mp4");
    ToolPaths names(workspace);
    execute(concatInvocation(names(list), names(output)), names, token);
    return {output};
}

} // namespace sorvane::universal
