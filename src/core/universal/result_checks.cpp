/*
 * Reads a finished result back to confirm the format its extension names. PDFs go through the file
 * inspector, media through an ffprobe run that must report at least one stream, and JSON and RTF
 * are parsed in-process; zip containers, images and archives get an external tool check. Each tool
 * run is named through ToolPaths. runCheck first asks the current ChecksAhead for a run already
 * held for the same file, invocation and names before starting one.
 */
#include "core/universal/result_checks.h"

#include "core/base/conversion_failure.h"
#include "core/files/file_inspector.h"
#include "core/platform/rich_text.h"
#include "core/universal/checks_ahead.h"
#include "core/universal/media_invocations.h"
#include "core/universal/text_files.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace sorvane::universal {

namespace {

namespace fs = std::filesystem;

// Compared against lowerExtension's result, so entries are lower case and without the point; "gz"
// is only the last extension, so backup.tar.gz is tested by 7zz.
constexpr std::string_view zipContainers[] = {"docx", "pptx", "xlsx", "epub", "odt", "ods"};
constexpr std::string_view mediaFiles[] = {"mp4", "mov", "m4a", "mp3", "wav", "aiff", "flac", "ogg", "opus"};
constexpr std::string_view images[] = {"png", "jpg", "webp", "heic", "tiff", "avif", "bmp", "gif"};
constexpr std::string_view archives[] = {"zip", "tar", "gz"};

template <std::size_t N>
bool isOneOf(std::string_view value, const std::string_view (&set)[N])
{
    return std::find(std::begin(set), std::end(set), value) != std::end(set);
}

// Runs the check's tool, or releases the same run held since the job started the result.
std::vector<std::uint8_t> runCheck(const fs::path& file, const ToolInvocation& invocation, const ToolPaths& names,
                                   CancellationToken& token)
{
    // A held run is released with the token, so cancellation still reaches it; with no
    // ChecksAhead, or no match, the tool starts here.
    if (ChecksAhead* ahead = ChecksAhead::current()) {
        if (std::optional<HeldRun> held = ahead->take(file, invocation, names))
            return held->release(token);
    }
    return execute(invocation, names, token);
}

nlohmann::json parsedDescription(const std::vector<std::uint8_t>& output)
{
    // Output that is not JSON, empty output included, throws nlohmann's parse error; only a
    // non-object value is turned into an empty object.
    nlohmann::json description = nlohmann::json::parse(output.begin(), output.end());
    if (!description.is_object())
        return nlohmann::json::object();
    return description;
}

void checkStreams(const fs::path& file, const fs::path& workspace, CancellationToken& token)
{
    ToolPaths names(workspace);
    const nlohmann::json description = parsedDescription(runCheck(file, probeInvocation(names(file)), names, token));
    const auto streams = description.find("streams");
    // An empty object, a missing or non-array "streams" and an empty array all fail with the same
    // message.
    if (streams == description.end() || !streams->is_array() || streams->empty())
        throw ConversionFailure::message(noStreamText);
}

} // namespace

ToolInvocation probeInvocation(const fs::path& file)
{
    return ToolInvocation("ffprobe",
                          {"-v", "error", "-protocol_whitelist", "file,pipe", "-show_format", "-show_streams", "-of",
                           "json", ffmpegInput(file)},
                          probeTimeout);
}

nlohmann::json probe(const fs::path& file, const fs::path& workspace, CancellationToken& token)
{
    ToolPaths names(workspace);
    // Unlike runCheck, this always starts a new ffprobe run and never consults ChecksAhead.
    return parsedDescription(execute(probeInvocation(names(file)), names, token));
}

std::optional<ToolInvocation> checkInvocation(const fs::path& file)
{
    const std::string extension = lowerExtension(file);
    if (isOneOf(extension, zipContainers))
        return ToolInvocation("unzip", {"-tqq", file.string()}, checkTimeout);
    if (isOneOf(extension, images))
        return ToolInvocation("magick", {"identify", file.string()}, checkTimeout);
    if (isOneOf(extension, archives))
        return ToolInvocation("7zz", {"t", "-spd", file.string()}, checkTimeout);
    return std::nullopt;
}

std::optional<ToolInvocation> checkRunInvocation(const fs::path& file)
{
    if (isOneOf(lowerExtension(file), mediaFiles))
        return probeInvocation(file);
    return checkInvocation(file);
}

void verify(const fs::path& file, const fs::path& workspace, CancellationToken& token)
{
    const std::string extension = lowerExtension(file);
    if (extension == "pdf") {
        FileInspector::pdf(file);
    } else if (isOneOf(extension, mediaFiles)) {
        checkStreams(file, workspace, token);
    } else if (extension == "json") {
        const auto bytes = readBytes(file);
        // Parsed only for its exception; the value itself is discarded.
        [[maybe_unused]] const auto document = nlohmann::json::parse(bytes.begin(), bytes.end());
    } else if (extension == "rtf") {
        // Read back as the engine reads RTF: a fragment without the RTF header fails here.
        const auto bytes = readBytes(file);
        plainTextFromRtf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } else {
        // names(file) is evaluated before the extension test, so a file outside the workspace gets
        // a link even when its extension has no check and passes unchecked.
        ToolPaths names(workspace);
        if (const auto check = checkInvocation(names(file)))
            runCheck(file, *check, names, token);
    }
}

} // namespace sorvane::universal
