/*
 * Names and sizes results before they are placed: tools write "result-<word>.<ext>" in the
 * workspace, finalName swaps the leading "result" for the producing input's stem, and outputSize
 * admits only a non-empty regular file.
 */
#include "core/universal/result_placement.h"

#include "core/base/conversion_failure.h"
#include "core/engine/output_placement.h"

#include <sys/stat.h>

namespace sorvane::universal {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view resultStem = "result";

struct ToolWord {
    std::string_view tool;
    std::string_view word;
};

// Tools whose id does not read well after a file name.
constexpr ToolWord toolWords[] = {
    {"compress", "compressed"}, {"edit", "edited"},        {"annotate", "annotated"}, {"crop", "cropped"},
    {"redact", "redacted"},     {"mute", "muted"},         {"trim", "trimmed"},       {"normalize", "normalized"},
    {"bleep", "bleeped"},       {"visualize", "waveform"}, {"join", "joined"},        {"split", "part"},
};

} // namespace

std::string finalName(const fs::path& output, const fs::path& producingInput)
{
    const std::string name = output.filename().string();
    // Only "result" followed by "." or "-" is renamed; "results.txt" and a bare "result" keep
    // their names.
    if (!name.starts_with(resultStem) || name.size() == resultStem.size())
        return name;
    if (const char next = name[resultStem.size()]; next != '.' && next != '-')
        return name;
    // Output result-part-001.mp4 from clip.mov: stem "clip" plus remainder "-part-001.mp4" gives
    // "clip-part-001.mp4".
    return splitName(producingInput.filename()).stem + name.substr(resultStem.size());
}

std::string toolResultWord(std::string_view toolID)
{
    for (const ToolWord& entry : toolWords) {
        if (entry.tool == toolID)
            return std::string(entry.word);
    }
    // An id without an entry is used as it is, so its output is "result-<id>.<ext>".
    return std::string(toolID);
}

fs::path toolOutput(const fs::path& workspace, std::string_view toolID, std::string_view extension)
{
    return workspace / ("result-" + toolResultWord(toolID) + "." + std::string(extension));
}

std::uint64_t outputSize(const fs::path& output)
{
    struct stat status {};
    // lstat does not follow links, so a symbolic link fails S_ISREG; a missing file, a folder and
    // a zero-byte file get the same message.
    if (::lstat(output.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 1)
        throw ConversionFailure::message(unverifiedOutputText);
    return static_cast<std::uint64_t>(status.st_size);
}

} // namespace sorvane::universal
