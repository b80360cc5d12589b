#pragma once

#include "core/engine/job_frame.h"

#include <cstdint>
#include <filesystem>
#include <string>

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

// The name a result is placed under: its own file name, except that "result.<ext>" takes the name
// of the input that produced it ("result.pdf" from Report.docx is "Report.pdf", "result.tar.gz"
// is "Report.tar.gz"). Tool outputs such as "result-compressed.pdf" keep their names.
std::string finalName(const std::filesystem::path& output, const std::filesystem::path& producingInput);

// The size of an output that may be placed: a regular file (not a symbolic link) of at least one
// byte. Throws ConversionFailure unverifiedOutputText otherwise.
std::uint64_t outputSize(const std::filesystem::path& output);

} // namespace sorvane::universal
