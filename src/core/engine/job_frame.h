#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace sorvane {

// The user-facing texts of a job's frame. The frame (output folder, workspace, budget, placement)
// is one for every engine; the native and the catalog engine word its failures differently, so
// each passes its own texts.
struct FrameTexts {
    // The output folder is not a writable directory.
    const char* notWritable;
    // The job's results together exceed its output budget.
    const char* overBudget;
    // A result could not be linked into the output folder for another reason than a taken name.
    const char* unsaved;
    // Every candidate name of a result is taken.
    const char* collisions;
};

// The native engine's texts.
inline constexpr FrameTexts nativeFrameTexts{
    .notWritable = "The output folder is not writable. Choose another folder.",
    .overBudget = "This job exceeds the 1 GB output safety limit. Process fewer pages or files.",
    .unsaved = "Could not save the result. Check folder permissions and free space.",
    .collisions = "Too many output filename collisions. Choose another folder.",
};

// 1 GiB: the results of one job together may reach this many bytes and not exceed it.
inline constexpr std::uint64_t defaultOutputBudget = std::uint64_t{1} << 30;

// The folder results of a job go to: the destination, or the folder of the first input, made
// absolute and with its symbolic links resolved. Throws std::system_error when its attributes
// cannot be read and ConversionFailure texts.notWritable when it is not a writable directory.
std::filesystem::path resolveOutputFolder(const std::optional<std::filesystem::path>& destination,
                                          const std::filesystem::path& firstInput,
                                          const FrameTexts& texts = nativeFrameTexts);

// The bytes a job's results add up to, checked against its budget as each result is counted.
class OutputBudget {
public:
    OutputBudget(std::uint64_t limit, const char* overBudgetText) : limit_(limit), overBudgetText_(overBudgetText) {}

    // Counts a result; throws ConversionFailure with the over-budget text when the total now
    // exceeds the limit.
    void add(std::uint64_t bytes);

private:
    std::uint64_t limit_;
    const char* overBudgetText_;
    std::uint64_t total_ = 0;
};

} // namespace sorvane
