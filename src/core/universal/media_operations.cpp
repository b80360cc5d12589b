#include "core/universal/media_operations.h"

#include "core/base/conversion_failure.h"
#include "core/base/job_activity.h"
#include "core/universal/media_progress.h"
#include "core/universal/option_fields.h"
#include "core/universal/option_readers.h"
#include "core/universal/result_checks.h"
#include "core/universal/result_placement.h"
#include "core/universal/text_files.h"
#include "core/universal/tool_operations.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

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

} // namespace

void media(const FileInfo& file, const std::string& target, const std::optional<std::string>& tool,
           const std::filesystem::path& output, const channel::Map& options, const std::filesystem::path& workspace,
           CancellationToken& token)
{
    MediaFacts facts = probedFacts(file.url, workspace, token);
    ToolPaths names(workspace);
    ToolInvocation invocation =
        mediaInvocation(MediaRequest{names(file.url), target, tool, names(output)}, facts, options);
    followProgress(invocation, expectedSeconds(facts, tool, options));
    execute(std::move(invocation), names, token);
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
