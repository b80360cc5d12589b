#pragma once

#include "core/engine/job_frame.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane::universal {

inline constexpr const char* unverifiedOutputText = "The output could not be verified.";
inline constexpr const char* outputLimitText = "The output exceeds the 1 GB safety limit.";

// The catalog engine's words for the job frame's failures.
inline constexpr FrameTexts frameTexts{
    .notWritable = "Choose a writable output folder.",
    .overBudget = outputLimitText,
    .unsaved = "The result could not be saved. Check folder permissions, free space and filesystem support.",
    .collisions = "Too many filename collisions.",
};

// The name a result is placed under. Operations name their outputs "result" followed by what
// tells them apart ("result.pdf", "result-page-2.png", "result-compressed.png",
// "result-part-001.mp4"), and "result" gives way to the name of the input that produced the
// output, without its extension ("Report.pdf" from Report.docx, "clip-part-001.mp4" from
// clip.mov, "backup.zip" from backup.tar.gz). Any other output keeps its own name.
std::string finalName(const std::filesystem::path& output, const std::filesystem::path& producingInput);

// The word a tool's result carries after the input's name: "compressed" for compress
// ("photo-compressed.png"), "trimmed" for trim; the tool's id where no word is declared.
std::string toolResultWord(std::string_view toolID);

// The output of a tool in `workspace`: "result-" + its word + "." + extension.
std::filesystem::path toolOutput(const std::filesystem::path& workspace, std::string_view toolID,
                                 std::string_view extension);

// The size of an output that may be placed: a regular file (not a symbolic link) of at least one
// byte. Throws ConversionFailure unverifiedOutputText otherwise.
std::uint64_t outputSize(const std::filesystem::path& output);

} // namespace sorvane::universal
