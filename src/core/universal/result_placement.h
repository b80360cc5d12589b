#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvane::universal {

inline constexpr int maxNameCandidates = 10'000;
inline constexpr std::uint64_t maxOutputBytes = std::uint64_t{1} << 30;

inline constexpr const char* unverifiedOutputText = "The output could not be verified.";
inline constexpr const char* outputLimitText = "The output exceeds the 1 GB safety limit.";
inline constexpr const char* unsavedResultText =
    "The result could not be saved. Check folder permissions, free space and filesystem support.";
inline constexpr const char* collisionsText = "Too many filename collisions.";

// The name a result is placed under: its own file name, except that "result.<ext>" takes the name
// of the input that produced it ("result.pdf" from Report.docx is "Report.pdf", "result.tar.gz"
// is "Report.tar.gz"). Tool outputs such as "result-compressed.pdf" keep their names.
std::string finalName(const std::filesystem::path& output, const std::filesystem::path& producingInput);

// The size of an output that may be placed: a regular file (not a symbolic link) of at least one
// byte. Throws ConversionFailure unverifiedOutputText otherwise.
std::uint64_t outputSize(const std::filesystem::path& output);

// Hard-links the output into the folder under the name, or the stem with "-converted-2" ...
// "-converted-10000" before the extension when that is taken; a candidate that is one of the
// inputs is skipped. Returns the placed path. A link never replaces an existing file.
std::filesystem::path placeResult(const std::filesystem::path& output, const std::string& name,
                                  const std::filesystem::path& folder,
                                  const std::vector<std::filesystem::path>& inputs);

} // namespace sorvane::universal
